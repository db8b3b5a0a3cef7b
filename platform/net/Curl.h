#pragma once

// What the library's libcurl users share: the one-time global set-up and
// owning handles.

#include <curl/curl.h>

#include <memory>
#include <mutex>

namespace net::detail {

inline void InitCurlOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

struct CurlDeleter
{
    void operator()(CURL *curl) const { curl_easy_cleanup(curl); }
    void operator()(curl_slist *list) const { curl_slist_free_all(list); }
    void operator()(curl_mime *mime) const { curl_mime_free(mime); }
};
template<class T> using CurlPtr = std::unique_ptr<T, CurlDeleter>;

} // namespace net::detail
