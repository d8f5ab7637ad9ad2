#pragma once
// Opens the desktop's settings at the page that grants a permission, as far as the desktop has
// one. Best effort: fixed programs with fixed arguments, never a shell, never text from input.

#include <QList>
#include <memory>

namespace bc {

class SystemSettings {
public:
    enum class Pane { accessibility, fullDiskAccess };

    virtual ~SystemSettings() = default;
    // False when no settings program could be started.
    virtual bool openPane(Pane pane) = 0;

    static SystemSettings& shared();
    static void setShared(std::unique_ptr<SystemSettings> instance);
    // Shorthand for shared().openPane(pane).
    static bool open(Pane pane) { return shared().openPane(pane); }
};

class DesktopSystemSettings final : public SystemSettings {
public:
    bool openPane(Pane pane) override;
};

} // namespace bc
