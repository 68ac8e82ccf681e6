/*
 * Runs a context factory on a pthread whose stack size the caller sets, and hands back what it
 * made. The caller's frame holds the job record, the thread fills in either the context or the
 * error text, and the join makes that result readable before it is turned into a Result.
 */
#include "app/context_thread.h"

#include <pthread.h>

#include <cstring>
#include <optional>
#include <string>

#include "util/guard.h"

namespace talvero::app {

namespace {

struct Job {
  const std::function<framework::Context()>* make;
  std::optional<framework::Context> context;
  std::string error;
};

void* run_job(void* raw) {
  auto* job = static_cast<Job*>(raw);
  // An exception must not leave a thread made with pthread_create.
  auto made = util::guarded("context", *job->make);
  if (made) {
    job->context = std::move(made).value();
  } else {
    job->error = made.error();
  }
  return nullptr;
}

// Destroys the attributes only if their initialisation succeeded. Copying is deleted because two
// owners would destroy the same attributes twice.
class ThreadAttributes {
 public:
  ThreadAttributes() : status_(pthread_attr_init(&attr_)) {}
  ~ThreadAttributes() {
    if (status_ == 0) pthread_attr_destroy(&attr_);
  }
  ThreadAttributes(const ThreadAttributes&) = delete;
  ThreadAttributes& operator=(const ThreadAttributes&) = delete;

  int status() const { return status_; }
  pthread_attr_t* get() { return &attr_; }

 private:
  pthread_attr_t attr_{};
  int status_;
};

// The pthread calls return their error code instead of setting errno, so the code is passed in
// here.
util::Error thread_error(int code) {
  return util::fail(std::string("unable to create thread with 8MiB stack: ") + std::strerror(code));
}

}  // namespace

util::Result<framework::Context> build_context_on_large_stack(
    const std::function<framework::Context()>& make, std::size_t stack_size) {
  ThreadAttributes attributes;
  if (attributes.status() != 0) return thread_error(attributes.status());
  if (int rc = pthread_attr_setstacksize(attributes.get(), stack_size); rc != 0) return thread_error(rc);

  Job job{&make, std::nullopt, {}};
  pthread_t thread{};
  if (int rc = pthread_create(&thread, attributes.get(), run_job, &job); rc != 0) return thread_error(rc);
  // The thread uses `job` and `make` by pointer, so this function must not return before it has
  // ended.
  pthread_join(thread, nullptr);

  if (!job.context) return util::fail("the generated context failed during creation: " + job.error);
  return std::move(*job.context);
}

}  // namespace talvero::app
