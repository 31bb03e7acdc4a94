// Fuzzes the chat-log reader and the pairing rules with arbitrary file bytes.
// Besides crashes and memory errors it checks the reader's promises: it either
// refuses the file with a message or reads it to the end, never returns a
// line holding a line feed, a replacement character, a surrogate without its
// partner or a control character other than tab, vertical tab, form feed and
// carriage return, and every pair it makes has both halves.
#include "FuzzFile.h"

#include "chatclient/ChatLogParser.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzzFile("chat.txt", data, size);
    if (path.isEmpty())
        return 0;
    ChatLogFile file;
    QString error;
    if (!file.open(path, &error)) {
        if (error.isEmpty())
            std::abort();
        return 0;
    }
    ChatLogParser parser;
    QString line;
    if (file.readLine(line))
        parser.setOwner(line);
    ChatLogPair pair;
    while (file.readLine(line)) {
        if (line.contains(u'\n') || line.contains(QChar(0xFFFD)) || !line.isValidUtf16())
            std::abort();
        for (const QChar c : line) {
            const char16_t u = c.unicode();
            if (u < 0x20 && u != u'\t' && u != u'\v' && u != u'\f' && u != u'\r')
                std::abort();
        }
        if (parser.feedLine(line, pair) && (pair.question.isEmpty() || pair.answer.isEmpty()))
            std::abort();
        // The tokens never hold the blanks they were split at.
        for (const QString& token : ChatLogParser::tokens(line))
            if (token.isEmpty() && !line.contains(u'"'))
                std::abort();
    }
    if (file.position() != file.size())
        std::abort();
    return 0;
}
