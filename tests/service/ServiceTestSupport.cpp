/*
 * Gives the service tests a running local service and a home folder that leads to it. SetUp
 * prepares the folder first, starts the service with the test signing key, and then writes the
 * service's configuration to the ini file; TearDown undoes this in reverse order. The free
 * functions and deadEndpoint supply key, packed bytes and an address that refuses connections.
 */
#include "ServiceTestSupport.h"

#include <QFile>
#include <QTcpServer>

#include <zlib.h>

QByteArray testSigningKey()
{
    QFile file(QStringLiteral(VERBANDO_TEST_SIGNING_KEY));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QByteArray::fromHex(file.readAll().trimmed());
}

QByteArray packed(const QByteArray& bytes)
{
    uLongf size = compressBound(static_cast<uLong>(bytes.size()));
    QByteArray out(static_cast<qsizetype>(size), '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(bytes.constData()),
              static_cast<uLong>(bytes.size()), 6);
    out.resize(static_cast<qsizetype>(size));
    return out;
}

void ServiceTest::SetUp()
{
    HomeFolderTest::SetUp();
    m_service = std::make_unique<LocalService>();
    m_service->setSigningKey(testSigningKey());
    ASSERT_TRUE(m_service->start());
    configure(m_service->config());
}

void ServiceTest::TearDown()
{
    m_service.reset();
    HomeFolderTest::TearDown();
}

void ServiceTest::configure(const ServiceConfig& config)
{
    // Starts from no file, so that no key of an earlier configuration survives the save.
    QFile::remove(iniPath());
    ASSERT_TRUE(config.saveToIni(iniPath()));
}

QString ServiceTest::deadEndpoint()
{
    // A port that was free a moment ago: connections to it are refused.
    QTcpServer probe;
    // Port 0 lets the system pick a free one.
    probe.listen(QHostAddress::LocalHost, 0);
    const quint16 port = probe.serverPort();
    probe.close();
    return QStringLiteral("http://127.0.0.1:%1/WebUserCSrv.asmx").arg(port);
}
