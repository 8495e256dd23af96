#include "build_info.h"
#include "support/http_server.h"
#include "support/test_env.h"
#include "updates/diagnostics.h"
#include "updates/updater.h"

#include <QCoroTask>
#include <QtTest>

#include <csignal>

#include <sodium.h>

using namespace tovel;
using namespace tovel::test;

namespace {

unsigned char *raw(QByteArray &data)
{
    return reinterpret_cast<unsigned char *>(data.data());
}

QByteArray record(qint64 build, const char *extra = ",\"minimumOS\":null")
{
    return "{\"version\":\"2.0\",\"build\":" + QByteArray::number(build)
        + ",\"url\":\"https://tovel.app/download\",\"notes\":\"Faster.\"" + extra + "}";
}

// "base64url(json).base64url(signature)".
QByteArray notice(QByteArray json, QByteArray secret, bool padded = false)
{
    QByteArray signature(crypto_sign_BYTES, 0);
    crypto_sign_detached(raw(signature), nullptr, raw(json), quint64(json.size()), raw(secret));
    const auto encoding
        = QByteArray::Base64UrlEncoding | (padded ? QByteArray::KeepTrailingEquals : QByteArray::OmitTrailingEquals);
    return json.toBase64(encoding) + '.' + signature.toBase64(encoding);
}

// The two lines every report starts with.
QString header()
{
    return QStringLiteral("Tovel %1 (%2) \u2014 %3\n%4\n")
        .arg(QString::fromUtf8(build::version), QString::fromUtf8(build::buildNumber),
             QSysInfo::currentCpuArchitecture(), QSysInfo::prettyProductName());
}

// The seconds in a "crash-<seconds>.txt" name, or -1.
qint64 secondsIn(const QString &name)
{
    static const QRegularExpression pattern("^crash-(\\d+)\\.txt$");
    const QRegularExpressionMatch match = pattern.match(name);
    return match.hasMatch() ? match.captured(1).toLongLong() : -1;
}

} // namespace

// The signed update notice, and the crash reports.
class TestUpdater : public QObject
{
    Q_OBJECT

    TestEnv env; // one for the whole run: settings are read once per process
    HttpServer server;
    // Two Ed25519 key pairs: the public halves in base64, the secret halves raw. Only the first is trusted.
    QByteArray publicKey, secret, otherKey, otherSecret;

private slots:
    void initTestCase()
    {
        QVERIFY(sodium_init() >= 0);
        for (auto [pk, sk] : {std::pair{&publicKey, &secret}, std::pair{&otherKey, &otherSecret}}) {
            pk->resize(crypto_sign_PUBLICKEYBYTES);
            sk->resize(crypto_sign_SECRETKEYBYTES);
            crypto_sign_keypair(raw(*pk), raw(*sk));
            *pk = pk->toBase64();
        }
    }

    void notices_data()
    {
        // clang-format off
        QTest::addColumn<QByteArray>("text");
        QTest::addColumn<bool>("accepted");
        const QByteArray good = notice(record(7), secret);
        QTest::newRow("unpadded") << good << true;
        QTest::newRow("padded, optional fields absent") << notice(record(7, ""), secret, true) << true;
        const QByteArray slower = notice(record(7).replace("Faster", "Slower"), secret);
        QTest::newRow("record changed after signing") << slower.left(slower.indexOf('.')) + good.mid(good.indexOf('.'))
                                                       << false;
        QTest::newRow("no full stop") << good.left(good.indexOf('.')) << false;
        // Signed, but no update record.
        const auto json = [](QByteArray text) { return text.replace('\'', '"'); };
        QTest::newRow("notes missing") << notice(json("{'version':'2','build':7,'url':'u'}"), secret) << false;
        QTest::newRow("wrong key") << notice(record(7), otherSecret) << false;
        QTest::newRow("huge") << QByteArray(2 * 1024 * 1024, 'A') + '.' + QByteArray(86, 'A') << false;
        // clang-format on
    }
    void notices()
    {
        QFETCH(QByteArray, text);
        QFETCH(bool, accepted);
        const auto info = verifiedUpdate(QString::fromUtf8(text), publicKey);
        QCOMPARE(info.has_value(), accepted);
        if (info) {
            QCOMPARE(info->build, 7);
            QCOMPARE(info->notes, "Faster.");
            QVERIFY(!info->minimumOS);
            // Only our own key is trusted by default.
            QVERIFY(!verifiedUpdate(QString::fromUtf8(text)));
        }
    }

    void checks()
    {
        Updater updater(server.url("/appcast.json"), publicKey, 5);
        server.serve("/appcast.json", notice(record(7), secret));
        // With automatic checks off, only the user's own checks ask; the setting is kept.
        updater.setAutomatic(false);
        QCoro::waitFor(updater.check());
        QVERIFY(server.requests().isEmpty() && !updater.lastChecked());
        QCOMPARE(Updater(QUrl()).automatic(), false);
        QCoro::waitFor(updater.check(true));
        QCOMPARE(updater.available().value_or(UpdateInfo()).build, 7);

        // Failures keep the finding; every check still ends with lastChecked set.
        for (const int status : {304, 404, 500, 200}) {
            server.serve("/appcast.json", status == 200 ? "not a notice" : notice(record(9), secret), status);
            const QDateTime before = *updater.lastChecked();
            QTest::qWait(5);
            QCoro::waitFor(updater.check(true));
            QCOMPARE(updater.available().value_or(UpdateInfo()).build, 7);
            QVERIFY(*updater.lastChecked() > before);
        }
        QCOMPARE(updater.lastOutcome(), Updater::Outcome::notSigned);

        // An equal (or lower) build clears the earlier finding.
        server.serve("/appcast.json", notice(record(5), secret));
        QCoro::waitFor(updater.check(true));
        QVERIFY(!updater.available());
        QCOMPARE(updater.lastOutcome(), Updater::Outcome::notNewer);
    }

    void crashLeavesOneReport_data()
    {
        // clang-format off
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("signalNumber");
        const QList<std::pair<const char *, int>> fatal{{"segv", SIGSEGV}, {"stack", SIGSEGV}, {"abort", SIGABRT}, {"fpe", SIGFPE}};
        for (const auto &[mode, number] : fatal)
            QTest::newRow(mode) << mode << QStringLiteral("signal %1").arg(number) << "fatal signal" << number;
        // Exceptions must still end by the runtime's abort, and leave no second report from it.
        QTest::newRow("exception") << "throw" << "exception" << "std::runtime_error: disk on fire" << SIGABRT;
        QTest::newRow("thrown int") << "throw-int" << "exception" << "int: no reason" << SIGABRT;
        // clang-format on
    }
    void crashLeavesOneReport()
    {
        QFETCH(QString, mode);
        QFETCH(QString, kind);
        QFETCH(QString, detail);
        QFETCH(int, signalNumber);
        TestEnv scratch;
        const QString folder = Diagnostics::reportsFolder();

        QProcess shell;
        shell.start("/bin/sh", {"-c", "\"$0\" \"$1\"; echo $?", CRASH_HELPER, mode});
        QVERIFY(shell.waitForFinished(60'000));
        // The shell reports a death by signal N as 128 + N.
        QCOMPARE(shell.readAllStandardOutput().trimmed().toInt(), 128 + signalNumber);

        const QStringList names = entries(folder);
        QCOMPARE(names.size(), 1);
        QVERIFY2(secondsIn(names.first()) > 0, qPrintable(names.first()));
        // The header, what happened, a blank line, then the stack, with no line feed after the last line.
        const QString text = QString::fromUtf8(readFile(folder + '/' + names.first()));
        const QString start = header() + "kind: " + kind + "\ndetail: " + detail + "\n\n";
        QVERIFY2(text.startsWith(start) && !text.endsWith('\n'), qPrintable(text));
        QVERIFY2(text.mid(start.size()).contains("crash_helper"), qPrintable(text));
    }

    void countsAndDeletesReports()
    {
        TestEnv scratch;
        QVERIFY(Diagnostics::reports().isEmpty()); // an absent folder counts none, and is made
        const QString folder = scratch.home() + "/.local/share/Tovel/Diagnostics";
        QVERIFY(QFileInfo(folder).isDir());
        // Names and times disagree on purpose: the order comes from the times. Only ".txt" names count.
        const QStringList files{"crash-100.txt", "notes.txt",    "crash-200.txt",    "crash-2.TXT",    ".old.txt",
                                "crash-3",       "crash-3.txtx", "crash-3.txt.part", ".crash-3-99.tmp"};
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
        for (int i = 0; i < files.size(); ++i)
            QVERIFY(setModified(folder + '/' + files[i], start.addSecs(60 * i)));
        QStringList names;
        for (const QString &path : Diagnostics::reports())
            names << QFileInfo(path).fileName();
        QCOMPARE(names, QStringList({".old.txt", "crash-200.txt", "notes.txt", "crash-100.txt"}));

        Diagnostics::deleteAll();
        QCOMPARE(entries(folder),
                 QStringList({".crash-3-99.tmp", "crash-2.TXT", "crash-3", "crash-3.txt.part", "crash-3.txtx"}));

        // A report written from inside the program keeps any text whole, but a link's password.
        Diagnostics::writeReport("exception", "Größe: 5 × ✓ ftp://me:s3cret@host.test/a, me@host.test",
                                 {"first frame", "second frame"});
        const QStringList reports = Diagnostics::reports();
        QCOMPARE(reports.size(), 1);
        QVERIFY(secondsIn(QFileInfo(reports.first()).fileName()) > 0);
        QCOMPARE(QString::fromUtf8(readFile(reports.first())),
                 header()
                     + "kind: exception\ndetail: Größe: 5 × ✓ ftp://host.test/a, me@host.test\n\n"
                       "first frame\nsecond frame");
    }
};

QTEST_GUILESS_MAIN(TestUpdater)
#include "tst_updater.moc"
