#pragma once
#include <functional>
#include <string>

namespace tam::platform {

// What a request (GET or POST) came to.
struct HttpGetResult {
  bool answered = false;  // the server sent an HTTP answer (see status)
  long status = 0;        // its HTTP status when answered
  std::string error;      // why there is no answer (a short text without the URL), else ""
  bool stopped = false;   // the caller's control stopped it (see HttpGetControl)
};

// What the caller decides while a request runs; both are called on the request's own thread.
struct HttpGetControl {
  // Once connected, just before the request is written: false keeps it from being written at all.
  std::function<bool()> write_request;
  // While it waits (to connect, for the answer; about once a second or sooner): true gives up.
  std::function<bool()> give_up;
};

// Sends GET `url` (http:// or https:// only; HTTPS verified against the system's certificates)
// with the user agent `agent`, HTTP/1.0, no other headers and no body, giving up after
// `timeout_seconds` in all. Blocks: call it off the frame loop. The URL is never logged.
// `control` may stop it: before the request is written nothing of it leaves the machine.
HttpGetResult HttpGet(const std::string& url, const std::string& agent, long timeout_seconds,
                      const HttpGetControl& control = {});

// Sends POST `url` with the form body `form` (application/x-www-form-urlencoded, already
// encoded), otherwise as HttpGet (HTTP/1.0, the agent, the time limit). Blocks. Neither the URL
// nor the body is ever logged. `control` may stop it as it stops HttpGet.
HttpGetResult HttpPostForm(const std::string& url, const std::string& form, const std::string& agent,
                           long timeout_seconds, const HttpGetControl& control = {});

}  // namespace tam::platform
