/*
 * Builds a small dialog in its constructor, an icon beside two lines of text above an OK button,
 * which the caller runs with exec() and which ends when OK accepts it.
 */
#include "CKorvaneViewAboutDlg.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>

CKorvaneViewAboutDlg::CKorvaneViewAboutDlg(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("About KorvaneView Control"));
    setObjectName(QStringLiteral("KorvaneViewAbout"));
    auto* outer = new QVBoxLayout(this); // every widget below is owned by this dialog
    auto* row = new QHBoxLayout;
    outer->addLayout(row);
    auto* icon = new QLabel(this);
    icon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(32, 32));
    row->addWidget(icon, 0, Qt::AlignTop);
    auto* texts = new QVBoxLayout;
    row->addLayout(texts);
    texts->addWidget(new QLabel(QStringLiteral("KorvaneView Control, Version 1.3"), this));
    texts->addWidget(new QLabel(QStringLiteral("Copyright (C) Velmora"), this));
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
    // Without this connection OK would only emit a signal and the dialog would stay open.
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    outer->addWidget(buttons);
}
