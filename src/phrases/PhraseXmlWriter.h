#pragma once

#include <QByteArray>
#include <QXmlStreamWriter>

class tNodeData;

// Writes an XML phrase file: the document element "Shortword", one "Field"
// per entry, the entries of a category nested in its "Field" after the
// entry's own elements. Text fields are Base64 of their code-page bytes
// (PhraseCodec), so the document itself is plain ASCII and the declared
// encoding "GB2312" holds for every byte of it.
class PhraseXmlWriter
{
public:
    PhraseXmlWriter();

    // Opens the entry's "Field" with its attributes and elements; the
    // entries below it follow, then endEntry.
    void beginEntry(const tNodeData& entry);
    void endEntry();
    // Closes the document and hands over its bytes.
    QByteArray finish();

private:
    void writeField(const char* name, const QString& text);

    QByteArray m_bytes;
    QXmlStreamWriter m_xml;
};
