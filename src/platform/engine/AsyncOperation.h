#pragma once
// AsyncOperation: something that finishes later on the main thread (scene load, HTTP request, network
// operation). Timed tasks can await it: `co_await op;` with op a std::shared_ptr to an AsyncOperation (or a
// type derived from it).
#include <memory>
#include <string>

#include "platform/engine/Event.h"

namespace engine {

class AsyncOperation {
public:
    AsyncOperation() = default;
    virtual ~AsyncOperation() = default;
    AsyncOperation(const AsyncOperation&) = delete;
    AsyncOperation& operator=(const AsyncOperation&) = delete;

    bool isDone() const { return done_; }
    // 0..1; 1 once done.
    float progress() const { return progress_; }
    // Set when the operation finished without success; error() then says why.
    bool failed() const { return failed_; }
    const std::string& error() const { return error_; }

    // Fires once, when the operation becomes done (successfully or not).
    Event<AsyncOperation&> completed;

protected:
    void SetProgress(float p) { progress_ = p < 0.0f ? 0.0f : (p > 1.0f ? 1.0f : p); }
    void Complete() {
        if (done_) return;
        done_ = true;
        progress_ = 1.0f;
        completed.Invoke(*this);
    }
    void Fail(std::string error) {
        if (done_) return;
        failed_ = true;
        error_ = std::move(error);
        Complete();
    }

private:
    bool done_ = false;
    bool failed_ = false;
    float progress_ = 0.0f;
    std::string error_;
};

}  // namespace engine
