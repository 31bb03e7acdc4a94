#pragma once

#include <QByteArray>
#include <QtGlobal>

// Byte-level helpers that let the transcript parser read only the newest part
// of a long snapshot. They work on the stored bytes (UTF-8 or GBK alike: every
// byte of the markup's syntax is ASCII and never the second byte of a GBK
// character).
namespace TranscriptTail {

// Offset of the start tag of the `count`-th newest message element
// (<DIV id=MsgElement class=Msg ...>), found by scanning backwards; -1 when the
// snapshot holds fewer. Tags whose id or class cannot be read without decoding
// (character references) are not counted.
qsizetype findMessageStart(const QByteArray& snapshot, int count);

// True when the bytes from `start` to the end are markup that parses to the
// same elements on its own as it does at the end of the whole snapshot: it
// begins in plain content after an ASCII byte, every tag is complete, end tags
// close the innermost open element (or, with nothing open, a DIV, BODY or HTML
// of the part before), only ordinary text-level and block elements occur, no
// comment is left open, and no raw '>' stands in text (a sign that `start` lies
// inside a comment or an attribute value). Markup cut off anywhere fails.
bool isSelfContained(const QByteArray& snapshot, qsizetype start);

// Strict UTF-8 validation of bytes [from, end) (overlong forms, surrogates and
// values above U+10FFFF are invalid). A sequence cut at `from` is skipped.
bool isValidUtf8(const QByteArray& bytes, qsizetype from);

} // namespace TranscriptTail
