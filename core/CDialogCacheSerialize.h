// CDialogCacheSerialize: the small modal dialog under which the scan cache file is
// loaded or stored, with a progress bar and a close button; CMyThread: its worker,
// which runs the load or store and is the transfer's progress and cancel object.
// The dialog lives on the user-interface thread; the worker only touches the cache.
//
// Choices made for this system:
// - The transfer is CKVDiskCache::storeFile/loadFile on a path (the file is opened
//   by the cache); a store is atomic, so a cancelled or failed store leaves the
//   previous file as it was and nothing has to be deleted afterwards.
// - The dialog's "initialisation" is its first show (QDialog has no init step):
//   the worker and the 800 ms timer start there, so a dialog never shown does no work.
// - Enter never presses the close button (it is no default button), and the
//   window's close request counts as Escape.
#pragma once

#include "CExtThread.h"
#include "CSerializeHelper.h"
#include "ITranslateInterface.h"

#include <CString.h>
#include <KvExport.h>

#include <QDialog>
#include <QTimer>

#include <atomic>
#include <functional>
#include <memory>

class CHoverButtonEx2;
class CKVDiskCache;
class QLabel;
class QProgressBar;

class KV_EXPORT CMyThread : public CExtThread, public _CThreadSerializeHelper {
public:
    // Called on the worker after each counted step (tests hold the transfer there).
    using CStepHook = std::function<void(CMyThread&)>;

    CMyThread(CKVDiskCache& cache, const CString& path, bool store);
    ~CMyThread() override;

    void run() override;
    // The transfer's answer; false until it has ended.
    virtual bool getResult() const;

    // The cancel is the thread's stop: stopping the thread cancels the transfer,
    // and a cancel set without waiting (Escape) is seen at the next item as well.
    void setCancel(bool cancel) override;
    bool isCancel() override;
    void step(int level) override;

    void setStepHook(CStepHook hook) { m_stepHook = std::move(hook); }

private:
    CKVDiskCache& m_cache; // not owned
    const CString m_path;
    const bool m_isStore;
    std::atomic<bool> m_result{false};
    CStepHook m_stepHook;
};

class KV_EXPORT CDialogCacheSerialize : public QDialog, public CTranslateInterfaceWrap {
public:
    static constexpr int kTimerIntervalMs = 800;
    static constexpr int kProgressRange = 1000;

    // store chooses the work, storeCaption the caption (callers pass the same).
    CDialogCacheSerialize(CKVDiskCache& cache, bool store, const CString& path, bool storeCaption,
                          QWidget* parent = nullptr);
    ~CDialogCacheSerialize() override;

    // Runs the dialog modally: 1 (OK) when the transfer succeeded, 2 (Cancel)
    // when it failed or was cancelled.
    int callModal();
    // Hides the close button (takes effect when the dialog is first shown).
    void setShowCancel(bool show);
    // Replaces the translated caption when not empty.
    void setCaption(const CString& caption) { m_caption = caption; }

    CMyThread& worker() { return *m_worker; }
    QProgressBar* progressBar() const { return m_progress; }
    CHoverButtonEx2* closeButton() const { return m_closeButton; }
    QLabel* captionLabel() const { return m_captionLabel; }

    void done(int result) override;

protected:
    void showEvent(QShowEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void accept() override; // Enter
    void reject() override; // Escape

private:
    void _initDialog();
    void _onTimer();
    void _onCloseButton();
    void _waitForWorker();
    QRect _dialogUnits(int x, int y, int width, int height) const;

    std::unique_ptr<CMyThread> m_worker;
    CString m_caption;
    QProgressBar* m_progress = nullptr;      // child widgets: owned by the dialog
    CHoverButtonEx2* m_closeButton = nullptr;
    QLabel* m_captionLabel = nullptr;
    QLabel* m_statusLabel = nullptr;
    QTimer m_timer;
    bool m_isCloseHidden = false;
    bool m_isStoreCaption = false;
    bool m_isInitialised = false;
};

// The runner "with dialog" loads and stores of the configuration use: the
// dialog when a widget application runs and this is its thread, else the
// transfer directly. True when the transfer succeeded.
KV_EXPORT bool runCacheSerializeDialog(CKVDiskCache& cache, const CString& path, bool store);
