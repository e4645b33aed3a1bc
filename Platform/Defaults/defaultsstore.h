#pragma once

#include <QHash>
#include <QObject>
#include <QSet>
#include <QStringList>
#include <QVariant>

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>

namespace Defaults {

// Where a key is kept.
enum class Domain {
    // The application's and the kit's own keys, in VELK.conf: everything
    // "Reset UserDefaults" removes.
    standard,
    // What the user configures (the services, the sealed API key, the address
    // book), in configuration.conf: kept across a reset.
    configuration,
};

} // namespace Defaults

// One settings domain: one QSettings file per user under $XDG_CONFIG_HOME/VELK/.
// Safe to use from any thread; every write is announced in-process through
// valueChanged, which is how typed keys are observed.
//
// Values are read from and written to memory; a writer thread of the store puts each
// change on disk right after it is made, so that no caller ever waits for the disk
// (a large value takes seconds to write out). The file is read once, when the store
// is made; what the process changes is on disk when the store ends, at the latest.
// Each write puts every value into a new file beside the settings file and renames it
// over the settings file, so that a reader never sees half a file.
// A write that fails (a full disk, a file that cannot be replaced) is logged once
// per reason and tried again with the next change and at the end; the values stay
// in memory meanwhile. Only a regular file is opened: anything else at the file's
// name leaves the store with its values in memory.
class DefaultsStore : public QObject {
    Q_OBJECT
public:
    static constexpr const char* organizationName = "VELK";
    static constexpr const char* applicationName = "VELK";
    static constexpr const char* configurationName = "configuration";

    // A domain kept in the given file, which is read now. The application's domains
    // are the two below; a test makes its own.
    explicit DefaultsStore(QString fileName);
    ~DefaultsStore() override;

    // The application's standard domain (VELK.conf).
    static DefaultsStore& standard();
    // The user's configuration (configuration.conf).
    static DefaultsStore& configuration();
    static DefaultsStore& forDomain(Defaults::Domain domain);

    // The configuration settings that earlier versions kept in the standard
    // domain. Opening the stores moves each of them over once, so that an update
    // keeps them and a later reset does not remove them.
    [[nodiscard]] static const QStringList& configurationNamesOnceStandard();
    // Moves those of them that `standard` holds into `configuration`; a value the
    // configuration already holds wins.
    static void moveConfigurationSettings(DefaultsStore& standard, DefaultsStore& configuration);

    [[nodiscard]] QVariant value(const QString& name) const;
    [[nodiscard]] bool contains(const QString& name) const;
    void setValue(const QString& name, const QVariant& value);
    void remove(const QString& name);
    [[nodiscard]] QStringList keys() const;
    // Removes every key of the domain, one by one.
    void removeAll();
    // Where the domain is kept on disk.
    [[nodiscard]] QString fileName() const;

    // Returns once a write of every change made before the call was tried: true
    // when all of them are on disk.
    [[nodiscard]] bool waitForWrites() const;
    // Tests: holds the writer back, as a slow disk would, until writes are let go again.
    void holdWrites(bool hold);

Q_SIGNALS:
    void valueChanged(const QString& name);

private:
    struct Domains;
    struct Snapshot;

    void change(const QString& name, std::optional<QVariant> value);
    void writeChanges();
    void load();
    void write();
    [[nodiscard]] QString adoptUnreadFile();
    void report(std::string_view format, const QString& problem);

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_condition;
    QHash<QString, QVariant> m_values;
    std::uint64_t m_changes = 0;        // made so far
    std::uint64_t m_startedChanges = 0; // of those, in a write begun
    std::uint64_t m_triedChanges = 0;   // of those, tried on disk
    std::uint64_t m_writtenChanges = 0; // of those, on disk
    // The file was there but could not be read when the store was made: a write reads
    // it again first, and keeps what it holds under every name this run did not change.
    bool m_unread = false;
    QSet<QString> m_changedUnread;
    QSet<QString> m_reported;
    bool m_loaded = false;
    bool m_held = false;
    bool m_ending = false;
    const QString m_fileName;
    // The name of the new file beside the settings file, the same for every write:
    // QSettings caches the values it wrote to a file by the file's name, and a name per
    // write would fill its cache with old values.
    const QString m_newFileSuffix;
    std::thread m_writer;
};
