#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <vector>

// Byte-level helpers that let the transcript parser read only the newest part
// of a long snapshot. They work on the stored bytes (UTF-8 or GBK alike: every
// byte of the markup's syntax is ASCII and never the second byte of a GBK
// character).
namespace TranscriptTail {

// Offsets of the start tags of the `count` newest message elements
// (<DIV id=MsgElement class=Msg ...>), newest first, found by scanning
// backwards; fewer when the snapshot holds fewer. Tags whose id or class cannot
// be read without decoding (character references) are not counted.
std::vector<qsizetype> findMessageStarts(const QByteArray& snapshot, int count);

// True when the bytes from `from` to the end are markup that parses to the
// same elements on its own as it does at the end of the whole snapshot, and
// `parseStart` (>= from) is a start tag met with nothing but DIV and SPAN
// elements open: the markup begins in plain content after an ASCII byte, every
// tag is complete, end tags close the innermost open element (or, with nothing
// open, a DIV, BODY or HTML of the part before), only ordinary text-level and
// block elements occur, no comment is left open, and no raw '>' stands in text
// (a sign that `from` lies inside a comment or an attribute value). Markup cut
// off anywhere fails.
//
// What lies before `from` is not looked at: it is taken to be markup as a
// browser serialises a document, where every element is closed.
bool isSelfContained(const QByteArray& snapshot, qsizetype from, qsizetype parseStart);

// Strict UTF-8 validation of bytes [from, end) (overlong forms, surrogates and
// values above U+10FFFF are invalid). A sequence cut at `from` is skipped.
bool isValidUtf8(const QByteArray& bytes, qsizetype from);

// Whether bytes [from, end) read best as UTF-8: every multi-byte character
// that is valid UTF-8 counts for it, every byte that is not counts against it.
// Chinese GBK text is invalid as UTF-8 at nearly every character and forms a
// valid sequence only by accident, so a few stray bytes in UTF-8 text (a
// pasted fragment, a damaged message) no longer turn a whole transcript into
// GBK: they cost only themselves when the text is decoded.
bool readsAsUtf8(const QByteArray& bytes, qsizetype from);

} // namespace TranscriptTail
