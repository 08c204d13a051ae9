// Every test CTest runs has a deadline (TIMEOUT), so that a test that hangs
// fails instead of stalling the whole run; a test added without one, here
// or in a folder's own CMakeLists.txt, fails this check.
#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStringList>

#include <gtest/gtest.h>

TEST(TestDeadline, EveryTestHasATimeout)
{
    QProcess ctest;
    ctest.setWorkingDirectory(QString::fromUtf8(ZENTREL_BINARY_DIR));
    ctest.start(QStringLiteral(ZENTREL_CTEST), {QStringLiteral("--show-only=json-v1")});
    ASSERT_TRUE(ctest.waitForFinished(60000));
    ASSERT_EQ(ctest.exitCode(), 0) << ctest.readAllStandardError().constData();
    const QJsonDocument doc = QJsonDocument::fromJson(ctest.readAllStandardOutput());
    const QJsonArray tests = doc.object().value(QStringLiteral("tests")).toArray();
    ASSERT_GT(tests.size(), 1) << "no tests listed";
    QStringList without;
    for (const QJsonValue& t : tests) {
        double timeout = 0;
        for (const QJsonValue& p : t.toObject().value(QStringLiteral("properties")).toArray())
            if (p.toObject().value(QStringLiteral("name")).toString() == QStringLiteral("TIMEOUT"))
                timeout = p.toObject().value(QStringLiteral("value")).toDouble();
        if (!(timeout > 0)) without << t.toObject().value(QStringLiteral("name")).toString();
    }
    EXPECT_TRUE(without.isEmpty()) << "without a timeout: " << without.join(QStringLiteral(", ")).toStdString();
}
