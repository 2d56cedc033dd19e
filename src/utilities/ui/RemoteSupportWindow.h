#pragma once
// The remote support window: explains the remote-desktop client and its security policy,
// and fetches (when needed), checks and starts it.

#include <QDialog>
#include <filesystem>
#include <functional>

#include "utilities/Signatures.h"

class QCheckBox;
class QLabel;
class QPushButton;

namespace tavernix {
class ProgramIdentity;
}

namespace tavernix::utilities::ui {

class RemoteSupportWindow : public QDialog {
    Q_OBJECT
public:
    RemoteSupportWindow(ProgramIdentity& id, QWidget* parent = nullptr);

    QCheckBox* forceBox() const { return force_; }
    QPushButton* runButton() const { return run_; }
    QPushButton* cancelButton() const { return cancel_; }
    void RunClick();

    // Starting the client and waiting are seams, so tests start nothing and do not wait.
    std::function<bool(const QString& program)> startProgram;
    int loadingWaitMs = 500;
    int startedWaitMs = 1500;
    // Plain http to 127.0.0.1 for the tests' server.
    bool allowLoopbackHttpForTests = false;
    // The key the client's signature must verify with; the built-in one but in tests.
    PublicKey publicKey = ReleasePublicKey();
    // "System/Bin", where the client is kept.
    std::filesystem::path binFolder;

private:
    ProgramIdentity& id_;
    QCheckBox* force_;
    QPushButton* run_;
    QPushButton* cancel_;
};

} // namespace tavernix::utilities::ui
