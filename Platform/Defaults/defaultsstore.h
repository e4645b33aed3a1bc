#pragma once

#include "unfinishedwork.h"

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
// over the settings file, so that a reader never sees half a file; a write that finds
// a newer one already in place throws its file away.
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
    // As the process ends: puts every change made so far on disk, and returns whether
    // all of them are there. It waits for the writer only when the writer's write holds
    // the latest values; a write of values already superseded is left running (and
    // counts as UnfinishedWork until it ends) while this writes the latest itself.
    [[nodiscard]] bool finishWrites();
    // Tests: holds the writer back, as a slow disk would: its write goes as far as the
    // new file and waits there, before the file is put in place, until writes are let
    // go again. The end lets a held write go only when it holds the latest values.
    void holdWrites(bool hold);
    // Tests: whether a write of the writer waits there, held back.
    [[nodiscard]] bool writeHeld() const;

Q_SIGNALS:
    void valueChanged(const QString& name);

private:
    struct Domains;
    struct Snapshot;
    enum class Writer { thread, end };

    void change(const QString& name, std::optional<QVariant> value);
    void writeChanges();
    void load();
    void write(Writer writer);
    [[nodiscard]] QString adoptUnreadFile();
    void report(std::string_view format, const QString& problem);
    [[nodiscard]] bool supersededWriteRuns() const;

    mutable std::mutex m_mutex;
    mutable std::condition_variable m_condition;
    QHash<QString, QVariant> m_values;
    std::uint64_t m_changes = 0;        // made so far
    std::uint64_t m_startedChanges = 0; // of those, in a write begun
    std::uint64_t m_triedChanges = 0;   // of those, tried on disk
    std::uint64_t m_writtenChanges = 0; // of those, on disk
    // The writer thread's write under way: the changes it holds (none: 0) and its
    // new file; the work it stands for once newer changes are made.
    std::uint64_t m_writing = 0;
    QString m_writingFile;
    std::optional<UnfinishedWork> m_superseded;
    // The end writes the latest values itself; the writer starts nothing meanwhile.
    bool m_endWriting = false;
    // The file was there but could not be read when the store was made: a write reads
    // it again first, and keeps what it holds under every name this run did not change.
    bool m_unread = false;
    QSet<QString> m_changedUnread;
    QSet<QString> m_reported;
    bool m_loaded = false;
    bool m_held = false;
    bool m_writeHeld = false;
    bool m_ending = false;
    // One write at a time puts its file in place.
    std::mutex m_landing;
    const QString m_fileName;
    // The names of the new files beside the settings file, one for the writer thread and
    // one for the end: QSettings caches the values it wrote to a file by the file's name,
    // and a name per write would fill its cache with old values.
    const QString m_writerSuffix;
    const QString m_endSuffix;
    std::thread m_writer;
};
