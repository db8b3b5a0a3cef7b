#pragma once

#include <QString>

// The maker's addresses. They are settings of the build (the CMake cache
// variables QUILLORA_WEB_SITE, QUILLORA_SUPPORT_MAIL,
// QUILLORA_NEWSLETTER_SUBSCRIBE_MAIL and QUILLORA_NEWSLETTER_UNSUBSCRIBE_MAIL),
// compiled into WebSite.cpp.

// The program's web site, without a trailing "/"; its pages are named by
// their path on it.
[[nodiscard]] QString ProgramWebSite();
[[nodiscard]] QString ProgramWebPage(const char *path);

// Mail addresses without the "mailto:".
[[nodiscard]] QString SupportMailAddress();
[[nodiscard]] QString NewsletterSubscribeAddress();
[[nodiscard]] QString NewsletterUnsubscribeAddress();
