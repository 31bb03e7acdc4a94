#pragma once

#include "LocalService.h"
#include "TestSupport.h"

#include <QByteArray>
#include <QString>

#include <memory>

// The test key pair's private half (data/test-signing.key).
QByteArray testSigningKey();
// zlib stream of the bytes, as update files travel.
QByteArray packed(const QByteArray& bytes);

// A home folder whose Parlomat.ini points at a running local service.
class ServiceTest : public HomeFolderTest
{
protected:
    void SetUp() override;
    void TearDown() override;

    LocalService& service() { return *m_service; }
    // Writes the [Service] section for the configuration.
    void configure(const ServiceConfig& config);
    QString iniPath() const { return home() + QStringLiteral("Parlomat.ini"); }
    // An endpoint on which nothing listens.
    static QString deadEndpoint();

private:
    std::unique_ptr<LocalService> m_service;
};
