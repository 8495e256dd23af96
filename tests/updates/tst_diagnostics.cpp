#include "build_info.h"
#include "support/test_env.h"
#include "updates/diagnostics.h"

#include <QtTest>

#include <csignal>

using namespace tovel;

namespace {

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

class TestDiagnostics : public QObject
{
    Q_OBJECT

private slots:
    void crashLeavesOneReport_data()
    {
        // clang-format off
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("detail");
        QTest::addColumn<int>("signalNumber");
        const QList<std::pair<const char *, int>> fatal{{"segv", SIGSEGV}, {"stack", SIGSEGV}, {"abort", SIGABRT},
                                                        {"fpe", SIGFPE},   {"trap", SIGTRAP},   {"bus", SIGBUS},
                                                        {"ill", SIGILL}};
        for (const auto &[mode, number] : fatal)
            QTest::newRow(mode) << mode << QStringLiteral("signal %1").arg(number) << "fatal signal" << number;
        // Exceptions must still end by the runtime's abort, and leave no second report from it.
        QTest::newRow("exception") << "throw" << "exception" << "std::runtime_error: disk on fire" << SIGABRT;
        QTest::newRow("exception without reason") << "throw-empty" << "exception" << "std::runtime_error: no reason"
                                                  << SIGABRT;
        QTest::newRow("thrown int") << "throw-int" << "exception" << "int: no reason" << SIGABRT;
        // clang-format on
    }
    void crashLeavesOneReport()
    {
        QFETCH(QString, mode);
        QFETCH(QString, kind);
        QFETCH(QString, detail);
        QFETCH(int, signalNumber);
        test::TestEnv env;
        const QString folder = Diagnostics::reportsFolder();

        const qint64 before = QDateTime::currentSecsSinceEpoch();
        QProcess shell;
        shell.start("/bin/sh", {"-c", "\"$0\" \"$1\"; echo $?", CRASH_HELPER, mode});
        QVERIFY(shell.waitForFinished(60'000));
        const qint64 after = QDateTime::currentSecsSinceEpoch();
        // The shell reports a death by signal N as 128 + N.
        QCOMPARE(shell.readAllStandardOutput().trimmed().toInt(), 128 + signalNumber);

        const QStringList names = test::entries(folder);
        QCOMPARE(names.size(), 1);
        const qint64 seconds = secondsIn(names.first());
        QVERIFY2(seconds >= before && seconds <= after, qPrintable(names.first()));
        // The header, what happened, a blank line, then the stack, with no line feed after the last line.
        const QString text = QString::fromUtf8(test::readFile(folder + '/' + names.first()));
        const QString start = header() + "kind: " + kind + "\ndetail: " + detail + "\n\n";
        QVERIFY2(text.startsWith(start) && !text.endsWith('\n'), qPrintable(text));
        QVERIFY2(text.mid(start.size()).contains("crash_helper"), qPrintable(text));
    }

    void countsAndDeletesReports()
    {
        test::TestEnv env;
        QVERIFY(Diagnostics::reports().isEmpty()); // an absent folder counts none, and is made
        const QString folder = env.home() + "/.local/share/Tovel/Diagnostics";
        QVERIFY(QFileInfo(folder).isDir());
        // Names and times disagree on purpose: the order comes from the times. Only ".txt" names count.
        const QStringList files{"crash-100.txt", "notes.txt",    "crash-200.txt",    "crash-2.TXT",    ".old.txt",
                                "crash-3",       "crash-3.txtx", "crash-3.txt.part", ".crash-3-99.tmp"};
        const QDateTime start = QDateTime::currentDateTimeUtc().addDays(-1);
        for (int i = 0; i < files.size(); ++i)
            QVERIFY(test::setModified(folder + '/' + files[i], start.addSecs(60 * i)));
        QStringList names;
        for (const QString &path : Diagnostics::reports())
            names << QFileInfo(path).fileName();
        QCOMPARE(names, QStringList({".old.txt", "crash-200.txt", "notes.txt", "crash-100.txt"}));

        Diagnostics::deleteAll();
        QCOMPARE(test::entries(folder),
                 QStringList({".crash-3-99.tmp", "crash-2.TXT", "crash-3", "crash-3.txt.part", "crash-3.txtx"}));

        // A report written from inside the program keeps any text whole, but a link's password.
        Diagnostics::writeReport("exception", "Größe: 5 × ✓ ftp://me:s3cret@host.test/a, me@host.test",
                                 {"first frame", "second frame"});
        const QStringList reports = Diagnostics::reports();
        QCOMPARE(reports.size(), 1);
        QVERIFY(secondsIn(QFileInfo(reports.first()).fileName()) > 0);
        QCOMPARE(QString::fromUtf8(test::readFile(reports.first())),
                 header()
                     + "kind: exception\ndetail: Größe: 5 × ✓ ftp://host.test/a, me@host.test\n\n"
                       "first frame\nsecond frame");
    }
};

QTEST_GUILESS_MAIN(TestDiagnostics)
#include "tst_diagnostics.moc"
