#pragma once
// Process-wide single instances, created on first use. Tests reset them between cases so every
// case sees instances built from its own temporary HOME and XDG folders.

#include <functional>
#include <memory>
#include <mutex>

namespace bc {

void registerSharedReset(std::function<void()> reset);
// Destroys every shared instance created so far (tests only).
void resetAllShared();

template <class T>
class SharedInstance {
public:
    template <class Make>
    static T& get(Make make)
    {
        std::lock_guard lock(mutex());
        if (!slot()) {
            slot() = make();
            registerSharedReset([] {
                std::unique_ptr<T> old;
                {
                    std::lock_guard inner(mutex());
                    old = std::move(slot());
                }
            });
        }
        return *slot();
    }

    // Puts an instance in place of the shared one (tests only).
    static void set(std::unique_ptr<T> instance)
    {
        std::lock_guard lock(mutex());
        const bool fresh = !slot();
        slot() = std::move(instance);
        if (fresh)
            registerSharedReset([] {
                std::unique_ptr<T> old;
                {
                    std::lock_guard inner(mutex());
                    old = std::move(slot());
                }
            });
    }

private:
    static std::recursive_mutex& mutex()
    {
        static std::recursive_mutex m;
        return m;
    }
    static std::unique_ptr<T>& slot()
    {
        static std::unique_ptr<T> p;
        return p;
    }
};

} // namespace bc
