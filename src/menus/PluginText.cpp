/*
 * Wraps host strings in the plug-in text layout and reads module texts back. The pointer handed
 * out lies behind a header, so lengths and releases go through that header, and who allocated a
 * text decides how it is freed.
 */
#include "PluginText.h"

namespace {
vb_char* newHostText(const QString& text)
{
    vb_char* result =
        vb_text_new(reinterpret_cast<const vb_char*>(text.utf16()), static_cast<int32_t>(text.size()));
    // Allocation may have failed, in which case the text stays null and reads as empty.
    if (result)
        vb_text_header_of(result)->ref_count = -1;
    return result;
}

void freeHostText(vb_char* text)
{
    if (text)
        std::free(vb_text_header_of(text));
}
} // namespace

QString pluginTextToString(const vb_char* text)
{
    if (!text || !vb_text_header_valid(text))
        return {};
    return QString::fromUtf16(reinterpret_cast<const char16_t*>(text), vb_text_length(text));
}

PluginText::PluginText(const QString& text) : m_text(newHostText(text)) {}

PluginText::~PluginText()
{
    freeHostText(m_text);
}

PluginTextSlot::PluginTextSlot(const QString& initial) : m_original(newHostText(initial)), m_slot(m_original)
{
}

PluginTextSlot::~PluginTextSlot()
{
    take();
}

QString PluginTextSlot::take()
{
    QString result;
    // An unchanged pointer means the module left the host's text in place; that one is released
    // below by freeHostText and must not go to vb_text_free.
    if (m_slot == m_original) {
        result = pluginTextToString(m_slot);
    } else {
        result = pluginTextToString(m_slot);
        // The module's own text: ours to free when it looks like one.
        if (m_slot && vb_text_header_valid(m_slot))
            vb_text_free(m_slot);
    }
    freeHostText(m_original);
    // With both pointers cleared, the take() in the destructor finds nothing left to free, and a
    // repeated call returns an empty text.
    m_original = nullptr;
    m_slot = nullptr;
    return result;
}
