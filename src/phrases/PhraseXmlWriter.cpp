/*
 * Builds a phrase file in memory through a stream writer attached to m_bytes. The constructor
 * opens the document element, beginEntry and endEntry must pair up around an entry's sub-entries,
 * and finish closes the document, so it comes last and only once.
 */
#include "PhraseXmlWriter.h"

#include "PhraseCodec.h"

#include "matching/tNodeData.h"

PhraseXmlWriter::PhraseXmlWriter() : m_xml(&m_bytes)
{
    m_xml.setAutoFormatting(true);
    m_xml.writeStartElement(QStringLiteral("Shortword"));
}

void PhraseXmlWriter::writeField(const char* name, const QString& text)
{
    m_xml.writeTextElement(QLatin1String(name), PhraseCodec::encodeField(text));
}

void PhraseXmlWriter::beginEntry(const tNodeData& entry)
{
    m_xml.writeStartElement(QStringLiteral("Field"));
    m_xml.writeAttribute(QStringLiteral("Sort"), QString::number(entry.Sort));
    m_xml.writeAttribute(QStringLiteral("_Type"),
                         entry._Type != 0 ? QStringLiteral("1") : QStringLiteral("0"));
    // PhraseXmlReader skips these two elements and sets both IDs to 0.
    m_xml.writeTextElement(QStringLiteral("PID"), QString::number(entry.PID));
    m_xml.writeTextElement(QStringLiteral("ID"), QString::number(entry.ID));
    // The texts go out before any sub-entry, since the reader refuses them afterwards.
    writeField("Name", entry.GetNameText(false));
    writeField("cAdvisoryMsg", entry.cAdvisoryMsg.text());
    // An absent WordList or ShortKey reads back as empty, so empty ones are left out.
    if (entry.WordList.count() > 0)
        writeField("WordList", entry.WordList.items().join(QStringLiteral("\r\n")));
    if (!entry.ShortKey.isEmpty())
        writeField("ShortKey", entry.ShortKey);
}

void PhraseXmlWriter::endEntry()
{
    m_xml.writeEndElement();
}

QByteArray PhraseXmlWriter::finish()
{
    m_xml.writeEndElement();
    m_xml.writeEndDocument();
    // Declared by hand: the stream writer would declare UTF-8, and readers of
    // these files expect the code page named.
    return QByteArrayLiteral("<?xml version=\"1.0\" encoding=\"GB2312\"?>\n") + m_bytes;
}
