/*
 * Implements the platform host with Qt. Dialogs and message boxes are parented to whatever window
 * is active, and each of them first runs SyncAll so every window shows the current state before
 * the dialog's own event loop starts. FormViews register themselves, and SyncAll walks that list
 * to mirror each form onto its window. ProcessMessages raises pumpDepth_ around its sync and event
 * pass, so views can tell they are being synced from inside a long command.
 */
#include "qt/QtHost.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QMessageBox>
#include <algorithm>

#include "qt/Components.h"
#include "qt/FormView.h"

namespace pellmar::qt {

namespace {
// Both directions go through Qt's local 8-bit file-name encoding, and ToPath also turns separators
// into the native ones.
QString FromPath(const std::string& path) { return QFile::decodeName(QByteArray::fromStdString(path)); }
std::string ToPath(const QString& path) { return QFile::encodeName(QDir::toNativeSeparators(path)).toStdString(); }
}  // namespace

// Prefers the modal widget, then the focused window, then the first visible registered view. A
// null result gives the dialog no parent.
QWidget* QtHost::ActiveWindow() const {
    if (QWidget* modal = QApplication::activeModalWidget()) return modal;
    if (QWidget* active = QApplication::activeWindow()) return active;
    for (FormView* view : views_)
        if (view->isVisible()) return view;
    return nullptr;
}

bool QtHost::RunFileDialog(TFileDialog& dialog) {
    SyncAll();
    bool open = dialog.Kind == TFileDialog::TKind::Open;
    QFileDialog box(ActiveWindow());
    box.setAcceptMode(open ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    box.setFileMode(open ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    QString filters = FilterToQt(dialog.Filter);
    if (!filters.isEmpty()) box.setNameFilters(filters.split(";;"));
    if (!dialog.InitialDir.empty()) box.setDirectory(FromPath(dialog.InitialDir));
    if (!dialog.FileName.empty()) {
        // For example, "a/b.wad" has the path "a", so the dialog opens in the absolute form of
        // "a". A bare "b.wad" has the path ".", which keeps InitialDir.
        QFileInfo file(FromPath(dialog.FileName));
        // A name with a folder opens in that folder.
        if (file.isAbsolute() || file.path() != ".") box.setDirectory(file.absolutePath());
        box.selectFile(file.fileName());
    }
    // Capturing dialog by reference holds because box.exec() runs and ends inside this function.
    QObject::connect(&box, &QFileDialog::directoryEntered, &box, [this, &dialog](const QString& folder) {
        // As on the desktop the tool was made for, the chosen folder also
        // becomes the process's current folder.
        QDir::setCurrent(folder);
        if (dialog.OnFolderChange) dialog.OnFolderChange(ToPath(folder));
        SyncAll();
    });
    // On cancel, dialog.FileName keeps the value it came in with.
    if (box.exec() != QDialog::Accepted) return false;
    QStringList files = box.selectedFiles();
    if (files.isEmpty()) return false;
    dialog.FileName = ToPath(files.first());
    return true;
}

bool QtHost::ConfirmYesNo(const std::string& text) {
    SyncAll();
    // Yes is the default button, so Enter confirms.
    return QMessageBox::question(ActiveWindow(), Title, FromAnsi(text), QMessageBox::Yes | QMessageBox::No,
                                 QMessageBox::Yes) == QMessageBox::Yes;
}

void QtHost::ShowError(const std::string& text) {
    SyncAll();
    QMessageBox::critical(ActiveWindow(), Title, FromAnsi(text));
}

void QtHost::Beep() { QApplication::beep(); }

void QtHost::ProcessMessages() {
    // A counter rather than a flag keeps nested pumps marked until the outermost one returns.
    ++pumpDepth_;
    SyncAll();
    QCoreApplication::processEvents();
    --pumpDepth_;
}

void QtHost::ShowModal(TForm& form) {
    if (FormView* view = ViewOf(form)) view->RunModal();
}

void QtHost::Register(FormView* view) { views_.push_back(view); }

void QtHost::Unregister(FormView* view) { std::erase(views_, view); }

FormView* QtHost::ViewOf(const TForm& form) const {
    for (FormView* view : views_)
        if (&view->Form() == &form) return view;
    return nullptr;
}

void QtHost::SyncAll() {
    // Guards against re-entry, since syncing can reach code that calls SyncAll again.
    if (syncing_) return;
    syncing_ = true;
    // Iterating over a copy keeps the loop valid if views register or unregister during a Sync.
    std::vector<FormView*> views = views_;
    for (FormView* view : views) view->Sync(Pumping());
    syncing_ = false;
}

}  // namespace pellmar::qt
