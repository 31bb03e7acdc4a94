#pragma once

#include "verbando_plugin.h"

#include <QString>

// A text handed to a plug-in module in the module form's layout. The host owns
// it: it is marked constant (reference count -1) so a module can neither
// change nor release it, and it is freed when this object goes.
class PluginText
{
public:
    explicit PluginText(const QString& text);
    ~PluginText();
    PluginText(const PluginText&) = delete;
    PluginText& operator=(const PluginText&) = delete;

    const vb_char* get() const { return m_text; }

private:
    vb_char* m_text = nullptr;
};

// An in/out or out text slot. It starts with a host text (or empty); after the
// call take() reads whatever the module left in the slot and releases it.
class PluginTextSlot
{
public:
    explicit PluginTextSlot(const QString& initial = {});
    ~PluginTextSlot();
    PluginTextSlot(const PluginTextSlot&) = delete;
    PluginTextSlot& operator=(const PluginTextSlot&) = delete;

    vb_char** slot() { return &m_slot; }
    // The slot's text: empty for the null text; a text whose header is damaged
    // reads as empty and is not freed (leaking beats freeing a wild pointer).
    QString take();

private:
    vb_char* m_original = nullptr;
    vb_char* m_slot = nullptr;
};

// Reads a module text; empty for null or for a damaged header.
QString pluginTextToString(const vb_char* text);
