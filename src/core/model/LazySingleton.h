#pragma once

#include <atomic>
#include <mutex>

// A process-wide object created on first use under its own lock and deleted on request under the
// same lock. Get is safe from any thread; Destroy only when no other thread still uses the object.
template <class T>
class LazySingleton {
public:
    T& Get() {
        T* object = object_.load(std::memory_order_acquire);
        if (object == nullptr) {
            std::lock_guard<std::mutex> lock(creationLock_);
            object = object_.load(std::memory_order_relaxed);
            if (object == nullptr) {
                object = new T();
                object_.store(object, std::memory_order_release);
            }
        }
        return *object;
    }

    void Destroy() {
        std::lock_guard<std::mutex> lock(creationLock_);
        delete object_.exchange(nullptr);
    }

private:
    std::mutex creationLock_;
    std::atomic<T*> object_{nullptr};
};
