#pragma once

// Work that runs on the thread pool while the main thread waits for it and
// keeps its window answering. The work must touch nothing the main thread
// uses meanwhile: it gets its data by value.

#include <QThreadPool>

#include <chrono>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>

namespace vcl {

// Runs `work` on the thread pool and, every 50 ms until it is done, calls
// `waiting`, which may throw to stop waiting. Work left so finishes on its
// own and its result is dropped. What the work throws is thrown here.
template<typename Result> Result RunBeside(std::function<Result()> work, const std::function<void()> &waiting)
{
    struct Run
    {
        std::mutex lock;
        std::condition_variable finished;
        bool done = false;
        std::optional<Result> result;
        std::exception_ptr error;
    };
    auto run = std::make_shared<Run>();
    QThreadPool::globalInstance()->start([run, work = std::move(work)] {
        std::optional<Result> result;
        std::exception_ptr error;
        try {
            result.emplace(work());
        } catch (...) {
            error = std::current_exception();
        }
        const std::lock_guard<std::mutex> guard(run->lock);
        run->result = std::move(result);
        run->error = error;
        run->done = true;
        run->finished.notify_all();
    });
    for (;;) {
        {
            std::unique_lock<std::mutex> guard(run->lock);
            if (run->finished.wait_for(guard, std::chrono::milliseconds(50), [&] { return run->done; })) {
                if (run->error)
                    std::rethrow_exception(run->error);
                return std::move(*run->result);
            }
        }
        waiting();
    }
}

} // namespace vcl
