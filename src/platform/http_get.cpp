#include "platform/http_get.h"

#include <curl/curl.h>
#include <dlfcn.h>

#include <mutex>

namespace tam::platform {
namespace {

// libcurl and the thirty libraries it brings (TLS, HTTP/2, LDAP, Kerberos, ...) are loaded on
// the first request, not with the program: linked, they cost a start-up about 16 ms before the
// first line of the game runs, for a client used only when a score is sent.
struct CurlApi {
  CURLcode (*global_init)(long) = nullptr;
  CURL* (*easy_init)() = nullptr;
  CURLcode (*easy_setopt)(CURL*, CURLoption, ...) = nullptr;
  CURLcode (*easy_perform)(CURL*) = nullptr;
  CURLcode (*easy_getinfo)(CURL*, CURLINFO, ...) = nullptr;
  const char* (*easy_strerror)(CURLcode) = nullptr;
  void (*easy_cleanup)(CURL*) = nullptr;
  bool loaded = false;
};

template <typename Function>
bool Resolve(void* library, const char* name, Function& out) {
  out = reinterpret_cast<Function>(dlsym(library, name));
  return out != nullptr;
}

// The library, loaded and initialised once for the program's life (never unloaded: curl's
// global state stays valid for every later request).
const CurlApi& Curl() {
  static CurlApi api;
  static std::once_flag once;
  std::call_once(once, [] {
    void* library = dlopen("libcurl.so.4", RTLD_NOW | RTLD_LOCAL);
    if (!library) return;
    CurlApi found;
    if (Resolve(library, "curl_global_init", found.global_init) && Resolve(library, "curl_easy_init", found.easy_init) &&
        Resolve(library, "curl_easy_setopt", found.easy_setopt) &&
        Resolve(library, "curl_easy_perform", found.easy_perform) &&
        Resolve(library, "curl_easy_getinfo", found.easy_getinfo) &&
        Resolve(library, "curl_easy_strerror", found.easy_strerror) &&
        Resolve(library, "curl_easy_cleanup", found.easy_cleanup) && found.global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK) {
      found.loaded = true;
      api = found;
    }
  });
  return api;
}

size_t DiscardBody(char*, size_t size, size_t count, void*) { return size * count; }

// The caller's control and whether it stopped the request.
struct Controlled {
  const HttpGetControl& control;
  bool stopped = false;
};

int BeforeRequest(void* data, char*, char*, int, int) {
  auto* c = static_cast<Controlled*>(data);
  if (!c->control.write_request || c->control.write_request()) return CURL_PREREQFUNC_OK;
  c->stopped = true;
  return CURL_PREREQFUNC_ABORT;
}

int WhileWaiting(void* data, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  auto* c = static_cast<Controlled*>(data);
  if (!c->control.give_up || !c->control.give_up()) return 0;
  c->stopped = true;
  return 1;
}

// One request: GET, or POST of `form` when it is given; `control` may stop it.
HttpGetResult Request(const std::string& url, const std::string* form, const std::string& agent,
                      long timeout_seconds, const HttpGetControl& control) {
  HttpGetResult result;
  const CurlApi& api = Curl();
  if (!api.loaded) {
    result.error = "no HTTP client (libcurl.so.4 cannot be loaded)";
    return result;
  }
  CURL* curl = api.easy_init();
  if (!curl) {
    result.error = "no HTTP client";
    return result;
  }
  api.easy_setopt(curl, CURLOPT_URL, url.c_str());
  api.easy_setopt(curl, CURLOPT_USERAGENT, agent.c_str());
  if (form) {
    api.easy_setopt(curl, CURLOPT_POSTFIELDS, form->c_str());
    api.easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(form->size()));
  } else {
    api.easy_setopt(curl, CURLOPT_HTTPGET, 1L);
  }
  api.easy_setopt(curl, CURLOPT_HTTP_VERSION, static_cast<long>(CURL_HTTP_VERSION_1_0));
#if LIBCURL_VERSION_NUM >= 0x075500
  api.easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
#else
  api.easy_setopt(curl, CURLOPT_PROTOCOLS, static_cast<long>(CURLPROTO_HTTP | CURLPROTO_HTTPS));
#endif
  api.easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 0L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYPEER, 1L);
  api.easy_setopt(curl, CURLOPT_SSL_VERIFYHOST, 2L);
  api.easy_setopt(curl, CURLOPT_CONNECTTIMEOUT, timeout_seconds);
  api.easy_setopt(curl, CURLOPT_TIMEOUT, timeout_seconds);
  api.easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);  // a worker thread: no SIGALRM for timeouts
  curl_write_callback discard = DiscardBody;
  api.easy_setopt(curl, CURLOPT_WRITEFUNCTION, discard);
  Controlled controlled{control};
  // A library without the call before the request (before 7.80) cannot promise that a stopped
  // request never leaves: such a request is not made at all.
  curl_prereq_callback before_request = BeforeRequest;
  if (control.write_request && (api.easy_setopt(curl, CURLOPT_PREREQFUNCTION, before_request) != CURLE_OK ||
                                api.easy_setopt(curl, CURLOPT_PREREQDATA, &controlled) != CURLE_OK)) {
    api.easy_cleanup(curl);
    result.error = "the HTTP client is too old (libcurl 7.80 or later is needed)";
    return result;
  }
  if (control.give_up) {
    curl_xferinfo_callback waiting = WhileWaiting;
    api.easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, waiting);
    api.easy_setopt(curl, CURLOPT_XFERINFODATA, &controlled);
    api.easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
  }
  const CURLcode code = api.easy_perform(curl);
  result.stopped = controlled.stopped;
  if (code == CURLE_OK) {
    result.answered = true;
    api.easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &result.status);
  } else {
    result.error = api.easy_strerror(code);
  }
  api.easy_cleanup(curl);
  return result;
}

}  // namespace

HttpGetResult HttpGet(const std::string& url, const std::string& agent, long timeout_seconds,
                      const HttpGetControl& control) {
  return Request(url, nullptr, agent, timeout_seconds, control);
}

HttpGetResult HttpPostForm(const std::string& url, const std::string& form, const std::string& agent,
                           long timeout_seconds, const HttpGetControl& control) {
  return Request(url, &form, agent, timeout_seconds, control);
}

}  // namespace tam::platform
