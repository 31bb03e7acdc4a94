#pragma once

#include "chatclient/TMsgCls.h"
#include "chatclient/TranscriptMarkup.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <random>
#include <string>

// Shorthands for building transcripts in tests.
namespace tt {

using TranscriptMarkup::Block;
using TranscriptMarkup::Message;

Message buyer(const QString& text, const QString& time = QStringLiteral("2013-05-12 09:00:00"));
Message seller(const QString& text, const QString& time = QStringLiteral("2013-05-12 09:00:00"));
QByteArray snapshot(const QList<Message>& messages); // UTF-8 body markup

// Everything a parse result says, as one comparable text.
std::string describe(const TMsgCls* msg);

// A random but plausible transcript: message elements with varied content
// and attribute spellings, plus other DIVs between them.
QString randomTranscript(std::mt19937& rng, int messages);

} // namespace tt
