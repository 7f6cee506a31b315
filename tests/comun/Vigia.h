#pragma once

#include <chrono>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

// Runs `rescate` on a thread of its own if it is not let go within
// `limite`: what a call that must not wait would otherwise wait for (a
// stopped server resumed, a held recognizer released). A test asserts
// !actuo(): the call returned before anything came to free it. The limit is
// no measure of speed, only the point past which waiting is certain.
class Vigia {
public:
    explicit Vigia(std::function<void()> rescate, std::chrono::seconds limite = std::chrono::seconds(30))
        : hilo_([this, rescate = std::move(rescate), limite] {
              std::unique_lock l(mutex_);
              if (!cambio_.wait_for(l, limite, [this] { return soltado_; })) {
                  actuo_ = true;
                  l.unlock();
                  rescate();
              }
          })
    {
    }
    ~Vigia() { soltar(); }
    Vigia(const Vigia&) = delete;
    Vigia& operator=(const Vigia&) = delete;

    // Stops watching; true when the rescue had already run.
    bool soltar()
    {
        {
            std::lock_guard g(mutex_);
            soltado_ = true;
        }
        cambio_.notify_all();
        if (hilo_.joinable())
            hilo_.join();
        return actuo_;
    }
    bool actuo()
    {
        std::lock_guard g(mutex_);
        return actuo_;
    }

private:
    std::mutex mutex_;
    std::condition_variable cambio_;
    bool soltado_ = false;
    bool actuo_ = false;
    std::thread hilo_;
};
