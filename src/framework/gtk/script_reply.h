#pragma once
// The answer to one script message a page sent with `postMessage`: a
// reference to WebKit's reply object held until the command answers, from
// whatever thread, as the reply envelope text on the main thread.

#include <memory>

#include <webkit2/webkit2.h>

#include "framework/backend.h"
#include "framework/gtk/kept_replies.h"
#include "framework/gtk/main_task_queue.h"

namespace talvero::framework::gtk {

// Answers on the main thread at once.
void answer_script_message(WebKitScriptMessageReply* reply, JSCContext* context, bool ok,
                           const util::Json& value_or_error);

// A PageReply callable from any thread; the answer is posted to the main
// thread. A large answer is kept in `kept_replies` for page `page` to fetch.
// Dropped without a call, the page's promise is rejected by WebKit.
PageReply make_page_reply(WebKitScriptMessageReply* reply, JSCContext* context,
                          std::weak_ptr<MainTaskQueue> main_queue, std::shared_ptr<KeptReplies> kept_replies,
                          PageId page);

}  // namespace talvero::framework::gtk
