// qkdriver-server: the account service of QKDriver.
//
//   qkdriver-server [--listen HOST:PORT] [--data DIR] [--database URL] [options]
//   qkdriver-server publish --data DIR [--database URL] --type firmware|software --name NAME
//                   --version V --date D --file F
//
// The first line on standard output is "listening on http://HOST:PORT" once requests are
// accepted; the log goes to standard error. SIGINT and SIGTERM stop it.

#include "accountservice.h"
#include "accountstore.h"
#include "secrets.h"

#include <httplib.h>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QTextStream>

#include <csignal>
#include <cstdio>
#include <pthread.h>
#include <thread>

namespace {

const char *const kUsage =
    "usage: qkdriver-server [--listen HOST:PORT] [--data DIR] [--database URL] [options]\n"
    "       qkdriver-server publish [--data DIR] [--database URL] --type firmware|software\n"
    "                       --name NAME --version V --date D --file F\n"
    "options:\n"
    "  --listen HOST:PORT        address to listen on (127.0.0.1:8737; port 0 picks a free one)\n"
    "  --data DIR                data folder: database, uploaded files, outbox (./qkdriver-data)\n"
    "  --database URL            postgresql://user:password@host:port/database instead of SQLite\n"
    "  --public-url URL          base of download addresses (behind a reverse proxy)\n"
    "  --sendmail PROGRAM        deliver verification codes through PROGRAM -t (else the outbox)\n"
    "  --token-lifetime SECONDS  how long a login stays valid (2592000)\n"
    "  --max-failed-logins N     failed logins per account in 15 minutes before refusing (5)\n"
    "  --max-failed-logins-per-address N   the same per client address (20)\n"
    "  --max-upload BYTES        largest uploaded file (8388608)\n"
    "  --hash-cost interactive|minimum     password hashing cost (minimum only for tests)\n";

struct Options
{
    QString listen = QStringLiteral("127.0.0.1:8737");
    QString data = QStringLiteral("qkdriver-data");
    QString database;
    QString type, name, version, date, file; // publish
    bool publish = false;
    ServiceSettings settings;
};

int usageError(const QString &message)
{
    std::fprintf(stderr, "qkdriver-server: %s\n%s", qPrintable(message), kUsage);
    return 2;
}

// Parses arguments into options; returns -1 when the server should run, else an exit code.
int parse(const QStringList &args, Options *o)
{
    auto number = [](const QString &text, qint64 min, qint64 *out) {
        bool ok = false;
        const qint64 v = text.toLongLong(&ok);
        if (!ok || v < min)
            return false;
        *out = v;
        return true;
    };
    for (int i = 0; i < args.size(); ++i) {
        const QString a = args.at(i);
        if (a == QLatin1String("publish") && i == 0) {
            o->publish = true;
            continue;
        }
        if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (!a.startsWith(QLatin1String("--")) || i + 1 >= args.size())
            return usageError(QStringLiteral("unexpected argument \"%1\"").arg(a));
        const QString v = args.at(++i);
        qint64 n = 0;
        if (a == QLatin1String("--listen"))
            o->listen = v;
        else if (a == QLatin1String("--data"))
            o->data = v;
        else if (a == QLatin1String("--database"))
            o->database = v;
        else if (a == QLatin1String("--public-url"))
            o->settings.publicUrl = v;
        else if (a == QLatin1String("--sendmail"))
            o->settings.sendmail = v;
        else if (a == QLatin1String("--token-lifetime") && number(v, 0, &n))
            o->settings.tokenLifetimeSeconds = n;
        else if (a == QLatin1String("--max-failed-logins") && number(v, 1, &n))
            o->settings.maxFailedLoginsPerAccount = int(qMin<qint64>(n, 1000000));
        else if (a == QLatin1String("--max-failed-logins-per-address") && number(v, 1, &n))
            o->settings.maxFailedLoginsPerAddress = int(qMin<qint64>(n, 1000000));
        else if (a == QLatin1String("--max-upload") && number(v, 1, &n))
            o->settings.maxUpload = n;
        else if (a == QLatin1String("--hash-cost") && (v == QLatin1String("interactive") || v == QLatin1String("minimum")))
            Secrets::setHashCost(v == QLatin1String("minimum") ? Secrets::HashCost::Minimum
                                                               : Secrets::HashCost::Interactive);
        else if (a == QLatin1String("--type"))
            o->type = v;
        else if (a == QLatin1String("--name"))
            o->name = v;
        else if (a == QLatin1String("--version"))
            o->version = v;
        else if (a == QLatin1String("--date"))
            o->date = v;
        else if (a == QLatin1String("--file"))
            o->file = v;
        else
            return usageError(QStringLiteral("bad option %1 %2").arg(a, v));
    }
    return -1;
}

HttpRequest toRequest(const httplib::Request &req)
{
    HttpRequest r;
    r.method = QByteArray::fromStdString(req.method);
    r.path = QByteArray::fromStdString(req.path);
    for (const auto &h : req.headers)
        r.headers.insert(QByteArray::fromStdString(h.first).toLower(), QByteArray::fromStdString(h.second));
    r.remoteAddress = QString::fromStdString(req.remote_addr);
    return r;
}

void send(const HttpReply &reply, httplib::Response &res)
{
    res.status = reply.status;
    for (const auto &h : reply.headers)
        res.set_header(h.first.toStdString(), h.second.toStdString());
    res.set_content(reply.body.toStdString(), reply.contentType.toStdString());
}

} // namespace

int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    QStringList args = app.arguments();
    args.removeFirst();
    Options o;
    const int parsed = parse(args, &o);
    if (parsed >= 0)
        return parsed;
    if (!Secrets::init()) {
        std::fprintf(stderr, "qkdriver-server: libsodium cannot be initialised\n");
        return 1;
    }

    const QString dataDir = QDir(o.data).absolutePath();
    QString error;
    std::unique_ptr<AccountStore> store;
    if (o.database.isEmpty()) {
        if (!QDir().mkpath(dataDir)) {
            std::fprintf(stderr, "qkdriver-server: cannot create %s\n", qPrintable(dataDir));
            return 1;
        }
        store = std::make_unique<AccountStore>(AccountStore::sqlite(dataDir + QStringLiteral("/accounts.sqlite")));
    } else {
        const auto params = AccountStore::fromUrl(o.database, &error);
        if (!params)
            return usageError(error);
        store = std::make_unique<AccountStore>(*params);
    }
    o.settings.dataDir = dataDir;
    AccountService service(o.settings, std::move(store));
    if (!service.start(&error)) {
        std::fprintf(stderr, "qkdriver-server: %s\n", qPrintable(error));
        return 1;
    }

    if (o.publish) {
        if (o.type.isEmpty() || o.name.isEmpty() || o.version.isEmpty() || o.file.isEmpty())
            return usageError(QStringLiteral("publish needs --type, --name, --version and --file"));
        if (!service.publish(o.type, o.name, o.version, o.date, o.file, &error)) {
            std::fprintf(stderr, "qkdriver-server: %s\n", qPrintable(error));
            return 1;
        }
        std::printf("published %s-%s %s\n", qPrintable(o.name), qPrintable(o.type), qPrintable(o.version));
        return 0;
    }

    const int colon = o.listen.lastIndexOf(QLatin1Char(':'));
    bool portOk = false;
    const int port = o.listen.mid(colon + 1).toInt(&portOk);
    QString host = o.listen.left(colon);
    if (host.startsWith(QLatin1Char('[')) && host.endsWith(QLatin1Char(']')))
        host = host.mid(1, host.size() - 2);
    if (colon <= 0 || !portOk || port < 0 || port > 65535)
        return usageError(QStringLiteral("--listen wants HOST:PORT, not \"%1\"").arg(o.listen));

    // SIGINT and SIGTERM are taken by one thread that stops the server; every other thread
    // (the HTTP workers included) inherits the blocked mask.
    sigset_t stopSignals;
    sigemptyset(&stopSignals);
    sigaddset(&stopSignals, SIGINT);
    sigaddset(&stopSignals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &stopSignals, nullptr);

    httplib::Server server;
    server.set_payload_max_length(static_cast<size_t>(service.maxBody()));
    server.set_read_timeout(30, 0);
    auto handler = [&service](const httplib::Request &req, httplib::Response &res,
                              const httplib::ContentReader &reader) {
        HttpRequest r = toRequest(req);
        const qint64 limit = service.maxBody();
        // httplib parses multipart bodies itself but keeps only the name, file name and content
        // type of each part; the program sends its token as a header of the file part. The body
        // is read raw instead (the content type is kept in r): httplib chooses its parser by the
        // request's Content-Type, which belongs to the request object httplib handed in.
        auto &mutableRequest = const_cast<httplib::Request &>(req);
        for (auto it = mutableRequest.headers.begin(); it != mutableRequest.headers.end();) {
            if (QByteArray::fromStdString(it->first).toLower() == "content-type")
                it = mutableRequest.headers.erase(it);
            else
                ++it;
        }
        // The reader fails when the body exceeds the payload limit (or the client went away).
        const bool complete = reader([&r, limit](const char *data, size_t length) {
            // Past the limit the rest is read and dropped, so the client still gets the answer.
            if (r.body.size() + qint64(length) > limit)
                r.bodyTooLarge = true;
            else
                r.body.append(data, int(length));
            return true;
        });
        if (!complete)
            r.bodyTooLarge = true;
        if (r.bodyTooLarge)
            r.body.clear();
        send(service.handle(r), res);
    };
    auto plain = [&service](const httplib::Request &req, httplib::Response &res) {
        send(service.handle(toRequest(req)), res);
    };
    server.Post(".*", handler);
    server.Put(".*", handler);
    server.Get(".*", plain);
    server.Delete(".*", plain);
    server.set_exception_handler([](const httplib::Request &, httplib::Response &res, std::exception_ptr) {
        res.status = 500;
        res.set_content("{\"code\":10050,\"msg\":\"server error\"}", "application/json");
    });

    int boundPort = port;
    if (port == 0)
        boundPort = server.bind_to_any_port(host.toStdString());
    else if (!server.bind_to_port(host.toStdString(), port))
        boundPort = -1;
    if (boundPort <= 0) {
        std::fprintf(stderr, "qkdriver-server: cannot listen on %s\n", qPrintable(o.listen));
        return 1;
    }
    const QString shownHost = host.contains(QLatin1Char(':')) ? QLatin1Char('[') + host + QLatin1Char(']') : host;
    service.setFallbackBase(QStringLiteral("http://%1:%2").arg(shownHost).arg(boundPort));

    std::thread stopper([&server, stopSignals] {
        int signal = 0;
        sigwait(&stopSignals, &signal);
        server.stop();
    });
    std::printf("listening on http://%s:%d\n", qPrintable(shownHost), boundPort);
    std::fflush(stdout);
    std::fprintf(stderr, "qkdriver-server: data in %s, database %s\n", qPrintable(dataDir),
                 o.database.isEmpty() ? "SQLite" : "PostgreSQL");
    const bool ok = server.listen_after_bind();
    if (!ok) // the stopper still waits for its signal
        pthread_kill(stopper.native_handle(), SIGTERM);
    stopper.join();
    std::fprintf(stderr, "qkdriver-server: stopped\n");
    return ok ? 0 : 1;
}
