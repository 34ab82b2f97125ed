#pragma once
// AccountStore: the service's tables in an SQL database through Qt SQL. The same schema and the
// same statements serve SQLite (a file in the data folder, the default) and PostgreSQL
// (a "postgresql://user:password@host:port/database" address); ids are random text made by the
// service, so neither database's own key generator is needed.
//
// Qt SQL connections belong to the thread that opened them: every thread that calls the store
// gets its own connection, opened on first use. Callers serialise their work (AccountService
// holds one lock around each request), so the store itself holds no transaction across calls.
//
// Every method reports a database failure: the optional ones with Failed, the others with false.

#include <QMutex>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

class QSqlDatabase;
class QSqlQuery;

class AccountStore
{
public:
    struct Params
    {
        QString driver; // "QSQLITE" or "QPSQL"
        QString databaseName;
        QString host;
        int port = -1;
        QString user;
        QString password;
    };
    // SQLite in file.
    static Params sqlite(const QString &file);
    // A "postgresql://" (or "postgres://") address; nothing and *error set when it is not one.
    // A host given as the query item "host" (a socket folder) wins over the address's host.
    static std::optional<Params> fromUrl(const QString &url, QString *error);

    explicit AccountStore(Params params);
    ~AccountStore();
    AccountStore(const AccountStore &) = delete;
    AccountStore &operator=(const AccountStore &) = delete;

    // Opens the calling thread's connection and creates the tables that are missing.
    bool open(QString *error);

    struct User
    {
        QString id;
        QString email;
        QString nickname;
        QByteArray passwordHash;
    };
    enum class Lookup { Found, Missing, Failed };

    Lookup userByEmail(const QString &email, User *user);
    Lookup userById(const QString &id, User *user);
    bool addUser(const User &user, qint64 now);
    bool setPasswordHash(const QString &userId, const QByteArray &hash);

    bool addToken(const QString &tokenDigest, const QString &userId, qint64 expiresAt);
    // The user of a token that has not expired at now.
    Lookup userOfToken(const QString &tokenDigest, qint64 now, User *user);
    bool removeTokensOf(const QString &userId);
    bool removeExpiredTokens(qint64 now);

    bool addLoginFailure(const QString &email, const QString &address, qint64 at);
    // Failed logins since since, for one account (email) and from one address; -1 on failure.
    int loginFailuresOfAccount(const QString &email, qint64 since);
    int loginFailuresFromAddress(const QString &address, qint64 since);
    bool clearLoginFailures(const QString &email);

    struct ResetCode
    {
        QString codeDigest;
        qint64 sentAt = 0;
        qint64 expiresAt = 0;
        int failedTries = 0;
    };
    Lookup resetCode(const QString &email, ResetCode *code);
    bool putResetCode(const QString &email, const ResetCode &code);
    bool countFailedTry(const QString &email);
    bool removeResetCode(const QString &email);

    bool addFile(const QString &id, const QString &ownerId, const QString &name, qint64 size,
                 qint64 now);
    // The owner of file id ("" for a release file).
    Lookup fileOwner(const QString &id, QString *ownerId);

    // kind: "local" (per model, configType) or "macro" (configType "").
    bool saveConfig(const QString &userId, const QString &kind, const QString &configType,
                    const QString &fileId, const QString &content, qint64 now);
    Lookup configFile(const QString &userId, const QString &kind, const QString &configType,
                      QString *fileId);

    struct Release
    {
        QString versionType;
        QString version;
        QString versionDate;
        QString fileId;
    };
    bool putRelease(const Release &release, qint64 now);
    Lookup release(const QString &versionType, Release *release);

private:
    QSqlDatabase connection(QString *error = nullptr);
    // Runs sql with the values bound in order; false (and a log line) on failure.
    bool exec(QSqlQuery &query, const QString &sql, const QVariantList &values);
    bool run(const QString &sql, const QVariantList &values);
    int count(const QString &sql, const QVariantList &values);
    Lookup user(const QString &where, const QVariant &value, User *user);

    Params m_params;
    QString m_prefix; // connection names of this store
    QMutex m_namesLock;
    QStringList m_names;
};
