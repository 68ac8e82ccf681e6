#include "framework/gtk/script_reply.h"

#include <string>
#include <utility>

#include "framework/gtk/bridge_message.h"
#include "util/glib_owners.h"

namespace talvero::framework::gtk {

namespace {

void return_envelope(WebKitScriptMessageReply* reply, JSCContext* context, const std::string& envelope_text) {
  // The page's bridge reads the envelope from a string, so nothing the native
  // side answers is ever evaluated as script.
  util::GObjectPtr<JSCValue> value(jsc_value_new_string(context, envelope_text.c_str()));
  webkit_script_message_reply_return_value(reply, value.get());
}

// The references a pending answer holds; released on the main thread, where
// the answer is sent.
class PendingReply {
 public:
  PendingReply(WebKitScriptMessageReply* reply, JSCContext* context)
      : reply_(webkit_script_message_reply_ref(reply)), context_(util::ref_object(context)) {}
  ~PendingReply() { webkit_script_message_reply_unref(reply_); }
  PendingReply(const PendingReply&) = delete;
  PendingReply& operator=(const PendingReply&) = delete;

  void answer(const std::string& envelope_text) { return_envelope(reply_, context_.get(), envelope_text); }

 private:
  WebKitScriptMessageReply* reply_;
  util::GObjectPtr<JSCContext> context_;
};

}  // namespace

void answer_script_message(WebKitScriptMessageReply* reply, JSCContext* context, bool ok,
                           const util::Json& value_or_error) {
  return_envelope(reply, context, reply_envelope_text(ok, value_or_error));
}

PageReply make_page_reply(WebKitScriptMessageReply* reply, JSCContext* context,
                          std::weak_ptr<MainTaskQueue> main_queue, std::shared_ptr<KeptReplies> kept_replies,
                          PageId page) {
  auto pending = std::make_shared<PendingReply>(reply, context);
  return [pending = std::move(pending), main_queue = std::move(main_queue), kept_replies = std::move(kept_replies),
          page](
             bool ok, util::Json value_or_error) mutable {
    auto queue = main_queue.lock();
    if (!queue) return;
    // The text is made by the answering thread, so a command that answers
    // from its own thread leaves only the hand-over to the main thread.
    std::string text = page_answer_text(*kept_replies, page, reply_envelope_text(ok, value_or_error));
    // The reference moves into the task, so it is released on the main thread.
    queue->post([pending = std::move(pending), text = std::move(text)] { pending->answer(text); });
  };
}

}  // namespace talvero::framework::gtk
