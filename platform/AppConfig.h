#pragma once

#include <QByteArray>
#include <QString>

// The program's configuration settings. Each has a build-time default and
// can be overridden by an environment variable of the same name:
//   IMG2TEXT_SERVICE_URL    base address of the maker's web service
//   IMG2TEXT_HELP_URL       support page
//   IMG2TEXT_HOME_URL       maker's home page
//   IMG2TEXT_PROMOTION_URL  promotional page
//   IMG2TEXT_PROMOTION_TEXT wording of the promotion line
//   IMG2TEXT_PROJECT_KEY    project key (32 base64 characters)
namespace AppConfig {

QString serviceBaseUrl();
QString helpUrl();
QString homeUrl();
QString promotionUrl();
QString promotionText();

// The key that encrypts project files, as 32 base64 characters (24 bytes).
// It comes from IMG2TEXT_PROJECT_KEY when that is set, otherwise from the
// per-user key file "project.key" in the application folder, which is made
// from the system's secure random source on first need (mode 0600).
// Returns an empty array, with the reason in *error, when there is no usable
// key: the caller then fails instead of encrypting with a guessable key.
QByteArray projectKey(QString* error = nullptr);

// Path of the per-user key file.
QString projectKeyPath();

} // namespace AppConfig
