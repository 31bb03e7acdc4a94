#pragma once

#include <QString>

// HTTP proxy for calls to the maker's web service, read from the "Setup"
// section of the INI file.
class tProxyInfo
{
public:
    QString Proxy; // host; empty means no proxy
    QString UserName;
    QString Password; // a protected value is not decoded here; clear text is accepted
    int Port = 0;

    // A proxy is used only with a host and a port above 0.
    bool IsUsable() const { return !Proxy.isEmpty() && Port > 0; }
    // Reads the four "Setup" keys when the file exists; leaves the fields
    // unchanged when it does not. Returns whether the file was read.
    bool GetProxyInfo(const QString& iniFileName);
};
