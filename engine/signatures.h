#pragma once

#include <QByteArrayView>
#include <QString>

// The name given when no signature matches or the file cannot be read.
inline constexpr char kUnrecognizedSignature[] = "[ERROR] UNRECOGNIZED";

// The short name of a file's real type found from its first bytes, whatever its
// extension: the last entry of the signature table that matches. "[ERROR] UNRECOGNIZED"
// when none matches, the file is empty, or it is missing, not a regular file or unreadable.
QString IdentifyBySignature(const QString& path);

// The same for the first bytes of a file held in memory; only the first 20 are looked at.
QString IdentifySignatureBytes(QByteArrayView head);
