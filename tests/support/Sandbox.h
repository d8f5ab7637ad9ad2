#pragma once
// Tests about unwritable files and full disks. Run as root, permission bits bind nothing, and a
// full disk cannot be made without mounting one; so such a test runs again in a child process of
// the test program, which first enters a sandbox:
// - ordinaryUser: a user namespace of its own without any mapped ids, where root's files are
//   bound by their permission bits like anybody's (no child is needed when not run as root);
// - ownMounts: a mount namespace of its own, where the test may mount a small memory file system.
//
//     TEST_F(StoreTest, ReadOnlyArchive)
//     {
//         BCTEST_IN_SANDBOX(bctest::Sandbox::ordinaryUser);
//         ... // runs in the child; the parent reports the child's result
//     }

#include <QString>
#include <gtest/gtest.h>

namespace bctest {

enum class Sandbox { ordinaryUser, ownMounts };

// First thing in main(), while the process has a single thread: enters the sandbox that the
// environment of a re-run test names.
void enterSandboxFromEnvironment();

struct SandboxStep {
    bool goOn = false;   // the caller is where the test should run
    bool skip = false;   // the sandbox is not available here
    QString message;
};

// Re-runs the current test in a sandboxed child and checks its result (in the parent), or tells
// the child to go on.
SandboxStep sandboxStep(Sandbox kind);

// A memory file system of `bytes` mounted on a folder (created) for one scope; ownMounts only.
class SmallDisk {
public:
    SmallDisk(const QString& folder, qint64 bytes);
    ~SmallDisk();
    SmallDisk(const SmallDisk&) = delete;
    SmallDisk& operator=(const SmallDisk&) = delete;

    bool ok() const { return m_mounted; }
    // Fills the disk to the last byte with a file of its own; free() removes that file.
    bool fill();
    void free();

private:
    QString m_folder;
    bool m_mounted = false;
};

} // namespace bctest

#define BCTEST_IN_SANDBOX(kind)                                                                   \
    do {                                                                                          \
        const bctest::SandboxStep bctestStep = bctest::sandboxStep(kind);                         \
        if (bctestStep.skip)                                                                      \
            GTEST_SKIP() << bctestStep.message.toStdString();                                     \
        if (!bctestStep.goOn)                                                                     \
            return;                                                                               \
    } while (0)
