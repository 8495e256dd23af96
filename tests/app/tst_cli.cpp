#include "support/http_server.h"
#include "support/test_env.h"

#include <QDirIterator>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLockFile>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/stat.h>

using namespace tovel::test;

class TestCli : public QObject
{
    Q_OBJECT

    std::unique_ptr<TestEnv> env;
    QString in;

    static QByteArray tovel(const QStringList &arguments, int *status, QByteArray *errors = nullptr,
                            const QProcessEnvironment &environment = QProcessEnvironment::systemEnvironment())
    {
        return runProgram(TOVEL_BINARY, arguments, status, environment.toStringList(), 120'000, errors);
    }

    // Every path under `folder`, sorted.
    static QStringList tree(const QString &folder)
    {
        QStringList paths;
        QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext())
            paths << it.next();
        paths.sort();
        return paths;
    }

private slots:
    void init()
    {
        env = std::make_unique<TestEnv>();
        in = env->folder("in");
    }
    void cleanup() { env.reset(); }

    void folderInPlainLines()
    {
        for (int i = 1; i <= 3; ++i)
            QVERIFY(makeTone(in + QStringLiteral("/Track %1.wav").arg(i)));
        int status = -1;
        const QString text = QString::fromUtf8(tovel({"get", in, "--format", "wav"}, &status));
        QCOMPARE(status, 0);
        // Default destination: the Downloads folder in the (test's) home.
        QCOMPARE(entries(env->downloads()), QStringList({"Track 1.wav", "Track 2.wav", "Track 3.wav"}));
        for (const char *line :
             {"Track 1 \u2014 Converting\u2026 (0%)", "Track 2 \u2014 Saved to Downloads (100%)", "3 of 3 saved"})
            QVERIFY2(text.contains(line), qPrintable(text));
    }

    void commands_data()
    {
        // clang-format off
        // "{in}" stands for an empty folder that must stay empty, "{list}" for one with a song and a text file
        // (in the expected output too).
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("out"); // null: not checked
        QTest::addColumn<QString>("err");
        const QString listed = "{\"hintedExtension\":\"ogg\",\"origin\":\"Folder \u00b7 list\",\"title\":\"b 9\","
                               "\"url\":\"{list}/b 9.ogg\"}\n";
        QTest::newRow("list") << QStringList{"list", "{list}", "--json"} << 0 << listed << "";
        // Control characters in a name reach no terminal: escaped when listed, as JSON escapes them in JSON.
        QTest::newRow("list, escapes in a name") << QStringList{"list", "{odd}"} << 0
            << "1. \\x1b]0;PWNED\\x07 \\x9b2J \u2014 Folder \u00b7 odd\n    {odd}/\\x1b]0;PWNED\\x07 \\x9b2J.ogg\n" << "";
        QTest::newRow("list --json, escapes in a name") << QStringList{"list", "{odd}", "--json"} << 0
            << "{\"hintedExtension\":\"ogg\",\"origin\":\"Folder \u00b7 odd\",\"title\":\"\\u001b]0;PWNED\\u0007 \\u009b2J\","
               "\"url\":\"{odd}/\\u001b]0;PWNED\\u0007 \\u009b2J.ogg\"}\n" << "";
        QTest::newRow("get, escapes in a name") << QStringList{"get", "{odd}", "--to", "{in}"} << 1 << QString() << "";
        // A link's user name and password are never printed.
        QTest::newRow("list --json, credentials")
            << QStringList{"list", "https://me:s3cret@host.test/a.mp3", "--json"} << 0
            << "{\"hintedExtension\":\"mp3\",\"origin\":\"host.test\",\"title\":\"a\","
               "\"url\":\"https://host.test/a.mp3\"}\n" << "";
        // Leading "-u NAME" and "NAME=VALUE" words change the environment. Without a usable home nothing is
        // written, not even with --to; what only reads still works.
        const QString homeless = ", so there is nowhere to save: set HOME to your home folder and try again.\n";
        QTest::newRow("get, HOME unset") << QStringList{"-u", "HOME", "get", "{list}", "--to", "{in}"} << 2 << ""
                                         << "Your home folder is not set" + homeless;
        QTest::newRow("get, HOME a file") << QStringList{"HOME={list}/notes.txt", "get", "{list}"} << 2 << ""
                                          << "Your home folder (HOME={list}/notes.txt) is not a folder" + homeless;
        QTest::newRow("list, HOME unset") << QStringList{"-u", "HOME", "list", "{list}", "--json"} << 0 << listed << "";
        // Characters that reorder or break a line are escaped on the terminal, and kept exactly in JSON.
        QTest::newRow("list, layout characters in a name") << QStringList{"list", "{bidi}"} << 0
            << "1. a\\u202eb\\u2028c\\u200f \u2014 Folder \u00b7 bidi\n    {bidi}/a\\u202eb\\u2028c\\u200f.ogg\n" << "";
        QTest::newRow("list --json, layout characters in a name") << QStringList{"list", "{bidi}", "--json"} << 0
            << "{\"hintedExtension\":\"ogg\",\"origin\":\"Folder \u00b7 bidi\",\"title\":\"a\u202eb\u2028c\u200f\","
               "\"url\":\"{bidi}/a\u202eb\u2028c\u200f.ogg\"}\n" << "";
        const QString seeHelp = "\nSee tovel --help.\n";
        QTest::newRow("dash input") << QStringList{"hint", "-x"} << 2 << ""
                                    << "Unknown option -x. To give an input that begins with a dash, put -- before it."
                                           + seeHelp;
        // clang-format on
    }
    void commands()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QString, out);
        QFETCH(QString, err);
        const QString list = env->folder("list");
        writeFile(list + "/b 9.ogg", "x");
        writeFile(list + "/notes.txt", "x");
        const QString odd = env->folder("odd");
        writeFile(odd + QStringLiteral("/\u001b]0;PWNED\u0007 \u009b2J.ogg"), "x");
        const QString bidi = env->folder("bidi");
        writeFile(bidi + QStringLiteral("/a\u202eb\u2028c\u200f.ogg"), "x");
        const bool to = arguments.contains("--to");
        arguments.replaceInStrings("{in}", in)
            .replaceInStrings("{list}", list)
            .replaceInStrings("{odd}", odd)
            .replaceInStrings("{bidi}", bidi);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        while (arguments.first() == "-u" || arguments.first().contains('=')) {
            const QString word = arguments.takeFirst();
            if (word == "-u")
                environment.remove(arguments.takeFirst());
            else
                environment.insert(word.section('=', 0, 0), word.section('=', 1));
        }
        // Downloads, taken to be at "/" with HOME unset, is placed in the test's root, where it can be seen.
        const bool homeChanged = environment.value("HOME", "unset") != env->home();
        if (homeChanged)
            QVERIFY(QDir().mkpath(env->home() + "/.config")
                    && writeFile(env->home() + "/.config/user-dirs.dirs",
                                 "XDG_DOWNLOAD_DIR=\"" + env->root().toUtf8() + "/Downloads\"\n"));
        const QStringList before = tree(env->root());
        const bool rootHadDownloads = QFileInfo::exists("/Downloads");
        int exit = -1;
        QByteArray errors;
        const QByteArray output = tovel(arguments, &exit, &errors, environment);
        QCOMPARE(exit, status);
        for (const char *raw : {"\x1b", "\x07", "\xc2\x9b", "s3cret"})
            QVERIFY2(!output.contains(raw) && !errors.contains(raw), output.constData());
        if (!arguments.contains("--json"))
            for (const char *raw : {"\u202e", "\u2028", "\u200f"})
                QVERIFY2(!output.contains(raw) && !errors.contains(raw), output.constData());
        if (homeChanged) {
            QCOMPARE(tree(env->root()), before);
            QCOMPARE(QFileInfo::exists("/Downloads"), rootHadDownloads);
        }
        if (to)
            QVERIFY(!QFileInfo::exists(env->downloads()));
        if (!out.isNull())
            QCOMPARE(QString::fromUtf8(output),
                     out.replace("{list}", list).replace("{odd}", odd).replace("{bidi}", bidi));
        if (!err.isNull())
            QCOMPARE(QString::fromUtf8(errors), err.replace("{list}", list));
        QCOMPARE(entries(in), QStringList());
    }

    // Disks written by older systems hold names that are not UTF-8 ("caf\xe9.wav"). Such a file is gathered
    // like any other, from a folder or named as the terminal passes it on (the stray byte read as U+FFFD),
    // and saved under the name a person reads: each stray byte as its Latin-1 character.
    void namesNotUtf8_data()
    {
        // clang-format off
        QTest::addColumn<QStringList>("arguments");
        QTest::addColumn<int>("status");
        QTest::addColumn<QStringList>("saved");
        QTest::addColumn<QString>("err");
        const QString both = "caf\u00e9.wav", naive = "na\u00efve.wav";
        QTest::newRow("in a folder") << QStringList{"get", "{old}"} << 0 << QStringList{both, naive, "plain.wav"} << "";
        QTest::newRow("named") << QStringList{"get", "{old}/caf\ufffd.wav"} << 0 << QStringList{both} << "";
        QTest::newRow("in a folder that is not UTF-8") << QStringList{"get", "{old}/d\ufffdmo"} << 0
                                                       << QStringList{"caf\u00e8.wav"} << "";
        // Two names that differ only in their stray bytes look alike once passed on as text.
        QTest::newRow("two that look alike, named") << QStringList{"get", "{old}/d\ufffdmo/../twins/caf\ufffd.wav"}
            << 2 << QStringList()
            << "More than one file in that folder is shown as {old}/d\ufffdmo/../twins/caf\ufffd.wav; rename one of them to gather it.\n";
        // Listed as a person reads it, as it would be saved.
        QTest::newRow("listed") << QStringList{"list", "{old}/d\ufffdmo"} << 0 << QStringList{"d\u00e9mo/caf\u00e8.wav"} << "";
        // clang-format on
    }
    void namesNotUtf8()
    {
        QFETCH(QStringList, arguments);
        QFETCH(int, status);
        QFETCH(QStringList, saved);
        QFETCH(QString, err);
        const QString old = env->folder("old"), tone = env->root() + "/tone.wav", to = env->root() + "/saved";
        QVERIFY(makeTone(tone, 0.2) && QDir().mkpath(old + "/twins"));
        const QByteArray folder = QFile::encodeName(old);
        QVERIFY(::mkdir((folder + "/d\xe9mo").constData(), 0700) == 0);
        for (const QByteArray name : {"/caf\xe9.wav", "/na\xefve.wav", "/plain.wav", "/d\xe9mo/caf\xe8.wav",
                                      "/twins/caf\xe9.wav", "/twins/caf\xe8.wav"})
            QVERIFY(QFile::copy(tone, env->root() + "/copy.wav")
                    && ::rename(QFile::encodeName(env->root() + "/copy.wav").constData(), (folder + name).constData())
                        == 0);
        arguments.replaceInStrings("{old}", old);
        const bool listing = arguments.first() == "list";
        if (!listing)
            arguments += QStringList{"--format", "wav", "--to", to};
        int exit = -1;
        QByteArray errors;
        // Under a UTF-8 locale, as most desktops are, a stray byte does not survive Qt's reading of a name.
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert("LC_ALL", "C.UTF-8");
        const QByteArray output = tovel(arguments, &exit, &errors, environment);
        QCOMPARE(exit, status);
        QCOMPARE(QString::fromUtf8(errors), err.replace("{old}", old));
        if (listing)
            QVERIFY2(output.contains((old + '/' + saved.first() + '\n').toUtf8()), output.constData());
        if (listing)
            return;
        saved.sort();
        QCOMPARE(entries(to), saved);
        if (!saved.isEmpty())
            QVERIFY2(output.contains(QStringLiteral("%1 of %1 saved").arg(saved.size()).toUtf8()), output.constData());
    }

    // What was saved is remembered from one run to the next: a feed gathered again fetches only what is
    // new, or what was deleted or changed since.
    void history()
    {
        HttpServer server;
        QVERIFY(makeTone(env->root() + "/tone.mp3", 0.3, {"-b:a", "64k"}));
        server.serve("/One.mp3", readFile(env->root() + "/tone.mp3"));
        server.serve("/Two.mp3", readFile(env->root() + "/tone.mp3"));
        const auto serveFeed = [&server](const QString &query) {
            QString feed = "<rss><channel><title>Field Notes</title>";
            for (const char *name : {"One", "Two"})
                feed += QStringLiteral("<item><title>%1</title><guid>urn:%1</guid><enclosure type=\"audio/mpeg\" "
                                       "url=\"%2/%1.mp3%3\"/></item>")
                            .arg(name, server.base(), query);
            server.serve("/feed.xml", (feed + "</channel></rss>").toUtf8());
        };
        serveFeed("");
        const QString to = env->folder("saved"), database = env->home() + "/.local/share/Tovel/history.sqlite";
        const QStringList get{"get", server.base() + "/feed.xml", "--to", to};
        const auto sql = [&database](const QString &statement) { return sqlRows(database, statement); };
        QStringList files; // what the folder holds
        QByteArray errors; // the last run's
        const auto run = [&](const QStringList &extra, const QStringList &lines, const QStringList &added) {
            files += added;
            files.sort();
            int status = -1;
            const QString text = QString::fromUtf8(tovel(get + extra, &status, &errors));
            QCOMPARE(status, 0);
            for (const QString &line : lines)
                QVERIFY2(text.contains(line), qPrintable(text));
            QCOMPARE(entries(to), files);
        };

        // Everything comes the first time. Then nothing does, though the feed now sends
        // its episodes by other addresses: an episode is known by its guid.
        run({}, {"2 of 2 saved"}, {"One.mp3", "Two.mp3"});
        serveFeed("?via=tracker");
        run({},
            {"One \u2014 Already saved (100%) \u2192 " + to + "/One.mp3",
             "0 of 2 saved to " + to + ", 2 already saved."},
            {});
        // Another format or bitrate is another file.
        run({"--quality", "128"}, {"2 of 2 saved"}, {"One 2.mp3", "Two 2.mp3"});
        run({"--format", "wav"}, {"2 of 2 saved"}, {"One.wav", "Two.wav"});

        // A changed file is kept and gathered anew beside it, a deleted one gathered again; --again gathers
        // what was saved too.
        writeFile(to + "/One.mp3", "changed");
        QFile::remove(to + "/Two.mp3");
        files.removeOne("Two.mp3");
        run({}, {"2 of 2 saved"}, {"One 3.mp3", "Two.mp3"});
        run({"--again"}, {"2 of 2 saved"}, {"One 4.mp3", "Two 3.mp3"});
        // Other bytes of the same size are a change too: the file's modification time tells.
        QByteArray wav = readFile(to + "/One.wav");
        wav[wav.size() - 1] = char(wav.back() ^ 1);
        QVERIFY(writeFile(to + "/One.wav", wav)
                && setModified(to + "/One.wav", QDateTime::currentDateTime().addSecs(-3600)));
        run({"--format", "wav"}, {"1 of 2 saved", "1 already saved"}, {"One 2.wav"});

        // A history from before modification times were noted keeps its rows, their links losing any
        // password, but a row without a time proves no file unchanged: what it names is gathered once more.
        const int rows = sql("SELECT count(*) FROM saved").value(0).toInt();
        for (const char *statement : {"ALTER TABLE saved DROP COLUMN sound", "ALTER TABLE saved DROP COLUMN modified",
                                      "ALTER TABLE saved DROP COLUMN source",
                                      "INSERT INTO saved VALUES ('url http://me:s3cret@x.test/a.mp3', 'mp3', 'best', "
                                      "'/gone/a.mp3', 1, 0)",
                                      "PRAGMA user_version = 1"})
            QCOMPARE(sql(statement), QStringList());
        run({}, {"2 of 2 saved"}, {"One 5.mp3", "Two 4.mp3"});
        QCOMPARE(sql("PRAGMA user_version") + sql("SELECT count(*) FROM saved WHERE modified IS NULL")
                     + sql("SELECT identity FROM saved WHERE output = '/gone/a.mp3'"),
                 QStringList({"5", QString::number(rows + 1), "url http://x.test/a.mp3"}));
        QVERIFY(!(readFile(database) + readFile(database + "-wal")).contains("s3cret"));
        // One of a newer version is left alone.
        sql("PRAGMA user_version = 6");
        run({}, {"2 of 2 saved"}, {"One 6.mp3", "Two 5.mp3"});
        QCOMPARE(sql("PRAGMA user_version"), QStringList{"6"});
        QCOMPARE(errors,
                 "The record of what was saved before comes from a newer Tovel. It is left as it is, and not used.\n");

        // A damaged history is set aside as it is, and a fresh one started.
        sql("PRAGMA user_version = 3");
        const QByteArray bytes
            = readFile(database).left(4096) + QByteArray(4096, '\xff') + readFile(database).mid(8192);
        QVERIFY(writeFile(database, bytes));
        run({}, {"2 of 2 saved"}, {"One 7.mp3", "Two 6.mp3"});
        const QString folder = QFileInfo(database).path();
        const QStringList aside = QDir(folder).entryList({"history.damaged-*.sqlite"});
        QCOMPARE(aside.size(), 1);
        QVERIFY(readFile(folder + '/' + aside.first()) == bytes);
        QCOMPARE(QString::fromUtf8(errors),
                 "The record of what was saved before could not be read. It was kept as ~/.local/share/Tovel/"
                     + aside.first() + ", and a new one begun.\n");
        run({}, {"2 already saved"}, {});

        // A link's user name and password still fetch it, but are never noted or printed; the link without
        // them is known the next time.
        server.routeInTurn("/Private.mp3",
                           {{.status = 401, .headers = {{"WWW-Authenticate", "Basic realm=\"private\""}}},
                            {.body = readFile(env->root() + "/tone.mp3")}});
        const QString locked = env->folder("locked");
        const QString link = server.base().replace("//", "//me:s3cret@") + "/Private.mp3";
        int status = -1;
        QByteArray said = tovel({"get", link, "--to", locked, "--json"}, &status, &errors) + errors;
        QCOMPARE(status, 0);
        said += tovel({"get", link, "--to", locked}, &status, &errors) + errors;
        QVERIFY2(said.contains("Private \u2014 Already saved") && !said.contains("s3cret"), said.constData());
        QCOMPARE(server.requests().last().headers.value("authorization"),
                 "Basic " + QByteArray("me:s3cret").toBase64());
        QCOMPARE(sql("SELECT identity, source FROM saved WHERE output LIKE '%Private%'"),
                 QStringList{"url " + server.base() + "/Private.mp3 127.0.0.1"});
        QVERIFY(!(readFile(database) + readFile(database + "-wal")).contains("s3cret"));
    }

    // However a gathering is ended — Ctrl-C, a termination request, a closed terminal, or killed outright —
    // no file stands under its final name unless it is whole, nothing of ours is left once the next run
    // has started, and the history holds only what was saved.
    void endedBySignal_data()
    {
        // clang-format off
        QTest::addColumn<int>("signal");
        QTest::addColumn<int>("status");
        QTest::newRow("SIGINT") << SIGINT << 130;
        QTest::newRow("SIGHUP") << SIGHUP << 130;
        QTest::newRow("SIGKILL") << SIGKILL << -1;
        // clang-format on
    }
    // A followed show's update gathers only what appeared since, asks for the feed conditionally, follows
    // the feed where it moves for good, and goes out and comes back as OPML.
    void followedShows()
    {
        HttpServer server;
        QVERIFY(makeTone(env->root() + "/tone.mp3", 0.3, {"-b:a", "64k"}));
        const QStringList names{"One", "Two", "Three", "Four", "Five"};
        for (const QString &name : names)
            server.serve(("/" + name + ".mp3").toUtf8(), readFile(env->root() + "/tone.mp3"));
        // The feed with its first `count` episodes, newest first, at `path`, tagged by its count and extra.
        QString title = "Field Notes";
        const auto serveFeed = [&](const QByteArray &path, int count, const QString &extra = {}) {
            QString feed = "<rss><channel><title>" + title + "</title>" + extra;
            for (int i = count - 1; i >= 0; --i)
                feed += QStringLiteral("<item><title>%1</title><guid>urn:%1</guid><enclosure type=\"audio/mpeg\" "
                                       "url=\"%2/%1.mp3\"/></item>")
                            .arg(names.at(i), server.base());
            server.route(path,
                         {.body = (feed + "</channel></rss>").toUtf8(),
                          .etag = "\"v" + QByteArray::number(count) + (extra.isEmpty() ? "" : "m") + '"'});
        };
        const QString to = env->folder("saved");
        int status = -1;
        QByteArray errors;
        const auto run = [&](const QStringList &arguments) {
            const QString text = QString::fromUtf8(tovel(arguments, &status, &errors));
            return text + QString::fromUtf8(errors);
        };
        const auto address = [&] {
            return QJsonDocument::fromJson(tovel({"following", "--json"}, &status).split('\n').first())
                .object()
                .value("address")
                .toString();
        };

        serveFeed("/feed.xml", 2);
        QVERIFY(run({"follow", server.base() + "/feed.xml", "--format", "m4a"})
                    .contains("Following Field Notes (2 episodes so far)"));
        QVERIFY(run({"follow", server.base() + "/feed.xml"}).contains("You already follow Field Notes."));
        // More shows on one host than it is asked at once: each is checked all the same.
        QStringList others{"follow", "--format", "m4a"};
        for (int i = 1; i <= 7; ++i) {
            serveFeed("/other" + QByteArray::number(i) + ".xml", 1);
            others << server.base() + "/other" + QString::number(i) + ".xml";
        }
        run(others);
        QCOMPARE(status, 0);
        serveFeed("/feed.xml", 3);
        QVERIFY(run({"update", "--to", to}).contains("1 new episode from Field Notes."));
        QCOMPARE(entries(to), QStringList{"Three.m4a"});
        // Unchanged: asked with the copy's tag, answered 304 without a body.
        QVERIFY(run({"update", "--to", to}).contains("Nothing new from the 8 shows you follow."));
        const auto asked = server.requests();
        QCOMPARE(
            std::count_if(asked.cend() - 8, asked.cend(),
                          [](const HttpServer::Request &request) { return request.headers.contains("if-none-match"); }),
            8);
        // Another show of that title that numbers its episodes alike: its third is its own, not the one
        // saved from the first show.
        serveFeed("/other1.xml", 3);
        QVERIFY(run({"update", "--to", to}).contains("2 new episodes from Field Notes."));
        QCOMPARE(entries(to), QStringList({"Three 2.m4a", "Three.m4a", "Two.m4a"}));

        // A permanent redirect, then the feed's own word, move the show; what it had stays known.
        serveFeed("/moved.xml", 4);
        server.route("/feed.xml", {.status = 301, .headers = {{"Location", "/moved.xml"}}});
        QVERIFY(run({"update", "--to", to}).contains("1 new episode from Field Notes."));
        QCOMPARE(address(), server.base() + "/moved.xml");
        serveFeed("/moved.xml", 4, "<itunes:new-feed-url>" + server.base() + "/final.xml</itunes:new-feed-url>");
        serveFeed("/final.xml", 5);
        run({"update", "--to", to});
        QCOMPARE(address(), server.base() + "/final.xml");
        QVERIFY(run({"update", "--to", to}).contains("1 new episode from Field Notes."));
        QCOMPARE(entries(to), QStringList({"Five.m4a", "Four.m4a", "Three 2.m4a", "Three.m4a", "Two.m4a"}));
        // Retitled, with a line break a feed could forge a line of the listing with: the same show, known
        // episodes and all, shown on one line.
        title = "Field&#10;Notes";
        serveFeed("/final.xml", 5, " ");
        QVERIFY(run({"update", "--to", to}).contains("Nothing new from the 8 shows you follow."));
        QVERIFY(run({"following"}).startsWith("1  Field Notes \u00b7 m4a"));
        for (const auto &[name, times] : {std::pair{"One", 0}, {"Two", 1}, {"Three", 2}, {"Four", 1}, {"Five", 1}})
            QCOMPARE(server.asked("/" + QByteArray(name) + ".mp3"), times);

        // One check at a time: while another Tovel holds the lock, an update leaves the shows alone.
        {
            QLockFile held(env->home() + "/.local/share/Tovel/update.lock");
            QVERIFY(held.tryLock(0));
            const qsizetype before = server.requests().size();
            QVERIFY(run({"update", "--to", to}).contains("Another Tovel is checking the followed shows now"));
            QCOMPARE(status, 0);
            QCOMPARE(server.requests().size(), before);
        }

        // Out as OPML, and back in after unfollowing.
        const QByteArray opml = tovel({"following", "--opml"}, &status);
        QVERIFY(opml.contains("xmlUrl=\"" + server.base().toUtf8() + "/final.xml\""));
        QVERIFY(writeFile(env->root() + "/shows.opml", opml));
        QVERIFY(run({"unfollow", "1", "2", "3", "4", "5", "6", "7", "8"}).contains("No longer following Field Notes."));
        QVERIFY(run({"following"}).contains("You follow no shows yet."));
        QVERIFY(run({"follow", "--from", env->root() + "/shows.opml"}).contains("Following Field Notes (5 episodes"));
        QCOMPARE(status, 0);
        // A private feed's password reads it, and is never printed.
        serveFeed("/private.xml", 1);
        const QString privateFeed = QString(server.base()).replace("http://", "http://me:s3cret@") + "/private.xml";
        QVERIFY(run({"follow", privateFeed}).contains("Following Field Notes (1 episode so far)"));
        for (const QStringList &listing : {QStringList{"following"}, QStringList{"following", "--json"}})
            QVERIFY(!run(listing).contains("s3cret"));
        QVERIFY(run({"unfollow", server.base() + "/nowhere.xml"}).contains("You follow no show"));
        QCOMPARE(status, 2);
    }

    void endedBySignal()
    {
        QFETCH(int, signal);
        QFETCH(int, status);
        QVERIFY(makeTone(in + "/Short.wav", 1.0));
        QVERIFY(makeTone(in + "/Long.wav", 20.0));
        // An ffmpeg that writes the start of Long's file, then hangs.
        const QString hanging = env->root() + "/ffmpeg", hung = env->root() + "/hung", to = env->folder("saved");
        QVERIFY(writeScript(hanging,
                            "#!/bin/sh\ncase \"$*\" in *Long.wav*-progress*|*-progress*Long.wav*)\n"
                            "for a; do out=$a; done; head -c 4096 /dev/urandom > \"$out\"; touch '"
                                + hung + "'; exec sleep 600 ;; esac\nexec ffmpeg \"$@\"\n"));
        QProcess process;
        process.setEnvironment(QProcess::systemEnvironment() << "TOVEL_FFMPEG=" + hanging);
        process.start(TOVEL_BINARY, {"get", in, "--format", "flac", "--to", to});
        QVERIFY(process.waitForStarted());
        // Short is noted as saved (its line comes after the history has it) and Long hangs.
        QByteArray printed;
        QTRY_VERIFY_WITH_TIMEOUT((printed += process.readAllStandardOutput()).contains("Short \u2014 Saved")
                                     && QFileInfo::exists(hung),
                                 30'000);
        ::kill(pid_t(process.processId()), signal);
        QVERIFY(process.waitForFinished(30'000));
        QCOMPARE(process.exitStatus() == QProcess::CrashExit ? -1 : process.exitCode(), status);
        // Only the whole file has a name, and only it is noted; a kill leaves Long's under its hidden one,
        // for the next run.
        const QStringList left = entries(to);
        QVERIFY2(left.size() == (signal == SIGKILL ? 2 : 1) && left.last() == "Short.flac"
                     && (left.size() == 1
                         || QRegularExpression("^\\.tovel-.*\\.part\\.flac$").match(left.first()).hasMatch()),
                 qPrintable(left.join(", ")));
        QCOMPARE(sqlRows(env->home() + "/.local/share/Tovel/history.sqlite", "SELECT output, size FROM saved"),
                 QStringList{to + "/Short.flac " + QString::number(QFileInfo(to + "/Short.flac").size())});
        if (signal != SIGKILL)
            QCOMPARE(entries(env->temp()), QStringList());

        int again = -1;
        const QString text = QString::fromUtf8(tovel({"get", in, "--format", "flac", "--to", to}, &again));
        QCOMPARE(again, 0);
        QVERIFY2(text.contains("1 of 2 saved") && text.contains("1 already saved"), qPrintable(text));
        QCOMPARE(entries(to), QStringList({"Long.flac", "Short.flac"}));
        QVERIFY(qAbs(probe(to + "/Long.flac").value_or(Probe()).duration - 20.0) < 0.1);
        QCOMPARE(entries(env->temp()), QStringList());
    }
};

QTEST_GUILESS_MAIN(TestCli)
#include "tst_cli.moc"
