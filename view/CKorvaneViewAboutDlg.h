// CKorvaneViewAboutDlg: the control's About box (the control's icon, its name
// and version, the maker's notice, OK). Modal, user-interface thread.
#pragma once

#include <QDialog>

class CKorvaneViewAboutDlg : public QDialog {
public:
    explicit CKorvaneViewAboutDlg(QWidget* parent = nullptr);
};
