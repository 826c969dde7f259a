#pragma once

#include <QString>

// The one digest routine behind configuration signatures, shared by
// AlgConfig and the signing tool so that both always agree.
namespace ConfigSignature {

// The most bytes a configuration or signature file may have: they hold
// kilobytes.
constexpr qint64 MAX_FILE_BYTES = qint64(16) * 1024 * 1024;

// Reads a file in text mode (line ends become a single line feed) and decodes
// it as UTF-8. False, with the reason in error, when the file cannot be
// opened, is not a regular file (a device, a named pipe, a folder) or has
// more than MAX_FILE_BYTES bytes, counted as they are read. A named pipe
// without a writer does not hold the open.
bool readText(const QString &path, QString *text, QString *error = nullptr);

// The configuration path less its last five characters, then ".sig"; a path
// shorter than five characters stays whole.
QString signaturePath(const QString &configPath);

// 32 lower-case hex digits: MD5 over the first n bytes of the UTF-8 text,
// n being its number of UTF-16 code units, followed by the passcode.
QString digestHex(const QString &configText);

// Writes the signature file of a configuration: exactly the 32 digits, no
// line end. False, with the reason in error, when the configuration cannot
// be read, is empty, or the signature cannot be written.
bool signFile(const QString &configPath, QString *error = nullptr);

} // namespace ConfigSignature
