#pragma once
// The bookkeeping of one object stream, and the object and back-reference
// records written and read through it.

#include "core/SmartPtr.h"
#include "object/FormatVersion.h"
#include "object/Object.h"
#include "object/ObjectFactory.h"
#include "object/RecordObserver.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace norvo::core {

// The expected type that accepts any object.
extern const ::core::Type kAnyType;

class Serializer : public Object {
public:
    static const ::core::Type sType;
    const ::core::Type& getType() const override { return sType; }

    // Maps a name read from a stream to the name a registry keeps it under.
    class NameMapper {
    public:
        virtual ~NameMapper() = default;
        // Writes the mapped name into result; true when the mapper has served
        // its purpose and is to be dropped.
        virtual bool map(Serializer& serializer, const std::string& name, const ::core::Type& type,
                         std::string& result) = 0;
    };

    static constexpr std::int32_t kDefaultMaxDepth = 1024;

    // An empty factory registry; new streams use the current format.
    explicit Serializer(FormatVersion version = kCurrentFormatVersion);
    Serializer(const Serializer&) = delete;
    Serializer& operator=(const Serializer&) = delete;
    // Releases the objects its reads hold (see mHeldObjects).
    ~Serializer() override;

    // A serializer that can create every class registered with
    // NORVO_REGISTER_FACTORY.
    static ::core::SmartPtr<Serializer> withRegisteredFactories(FormatVersion version = kCurrentFormatVersion);

    // Appends a factory to the type's queue; the newest one is used.
    void addFactory(const ::core::Type& type, ObjectFactory factory);
    void addRegisteredFactories();
    // The back factory of the first type, in registry order, whose name is
    // exactly typeName and whose queue is not empty; none without one.
    Object* createInstance(std::string_view typeName) const;

    // The format of the stream: current for a new one, or what the caller
    // knows of an existing one (the format has no header to tell). Formats
    // up to 1.0.0.1 are read only: writeObject refuses them.
    FormatVersion getFormatVersion() const { return mFormatVersion; }
    void setFormatVersion(FormatVersion version) { mFormatVersion = version; }

    std::int32_t getRecordCount() const { return mRecordCount; }
    // The id the next shared object gets: above every id written or read
    // (compared unsigned); -1 once none is left.
    std::int32_t getNextId() const { return mNextId; }
    // The object read under that id, or none.
    Serializable* getReadObject(std::int32_t id) const;
    // The id the object was written or read with, or -1.
    std::int32_t getObjectId(const Serializable* object);

    NameMapper* getNameMapper() const { return mNameMapper.get(); }
    void setNameMapper(std::unique_ptr<NameMapper> mapper) { mNameMapper = std::move(mapper); }
    const std::string& getNamePrefix() const { return mNamePrefix; }
    void setNamePrefix(std::string prefix) { mNamePrefix = std::move(prefix); }

    // How deeply object records may nest while reading.
    std::int32_t getMaxDepth() const { return mMaxDepth; }
    void setMaxDepth(std::int32_t depth) { mMaxDepth = depth; }

    // Told of every record read through this serializer (none by default;
    // not owned).
    RecordObserver* getRecordObserver() const { return mRecordObserver; }
    void setRecordObserver(RecordObserver* observer) { mRecordObserver = observer; }

    // The record primitives' checks, naming the serializer.
    void checkWrite(bool ok, const char* label) const {
        if (!ok) [[unlikely]] {
            writeFailed(label);
        }
    }
    void checkRead(bool ok, const char* label) const {
        if (!ok) [[unlikely]] {
            readFailed(label);
        }
    }

private:
    [[noreturn]] void writeFailed(const char* label) const;
    [[noreturn]] void readFailed(const char* label) const;

    friend void writeObject(Serializer&, const Serializable*, stream::Stream&, bool);
    friend Serializable* readObject(Serializer&, const ::core::Type&, Serializable*, stream::Stream&);
    friend Serializable* readObjectRecovering(Serializer&, const ::core::Type&, Serializable*, stream::Stream&);

    // Enters what was read so far into the written-objects map; done on the
    // first write, so a stream that is only read keeps one entry per object.
    void mergeReadObjects();
    void enterReadObject(std::int32_t id, Serializable* object);
    void hold(Object* object);
    // One record; with recover, a record that fails after its header leaves
    // the stream at its end.
    Serializable* readRecord(const ::core::Type& expected, Serializable* existing, stream::Stream& stream,
                             bool recover);
    Serializable* readRecordBody(const ::core::Type& expected, Serializable* existing, stream::Stream& stream,
                                 RecordWatch& watch, bool recover);
    // What an "OCNT" header gave, past the tag.
    struct RecordHeader {
        std::int32_t mId = 0;
        std::int32_t mSerialUID = 0;
        bool mHasSerialUID = false;
        std::int64_t mEnd = 0;
    };
    Serializable* readRecordContent(const ::core::Type& expected, Serializable* existing, stream::Stream& stream,
                                    RecordWatch& watch, const RecordHeader& header);
    // Moves the stream to the end of a record that failed inside, unless
    // going back would exceed the backtracking budget.
    void resynchronise(stream::Stream& stream, std::int64_t end);

    // Ids below this many index mReadById: the ids a new serializer hands
    // out are 0, 1, 2, ..., one per shared record, so they stay below the
    // count of records read. The array is bounded by the records read (not
    // those written, which a stream has no say in), so by the size of what
    // was read; ids beyond it (a stream from a serializer that had read
    // before, a hostile one) go to the map.
    std::size_t denseIdLimit() const { return mRecordsRead + 256; }

    std::unordered_map<const Serializable*, std::int32_t> mWrittenObjects;
    // The objects read under an id: an array indexed by the id (null where
    // none), and a map for the ids beyond it, which only odd or hostile
    // streams have; every id in the map is at least mReadById.size().
    std::vector<Serializable*> mReadById;
    std::map<std::uint32_t, Serializable*> mReadAbove;
    std::int32_t mNextId = 0;
    std::map<const ::core::Type*, std::deque<ObjectFactory>> mFactories;
    std::int32_t mRecordCount = 0;
    std::size_t mRecordsRead = 0;
    std::unique_ptr<NameMapper> mNameMapper;
    FormatVersion mFormatVersion;
    std::string mNamePrefix;

    // Type name -> the queue createInstance uses, rebuilt after a change of
    // the registry, so a record costs one hash of its type name, with no
    // string made for it.
    struct NameHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view name) const noexcept { return std::hash<std::string_view>{}(name); }
    };
    mutable std::unordered_map<std::string, const std::deque<ObjectFactory>*, NameHash, std::equal_to<>>
        mFactoryIndex;
    mutable bool mFactoryIndexValid = false;
    bool mReadObjectsMerged = false;
    // One reference to every object a read created and to every counted
    // existing instance a read entered in the maps, taken once its body has
    // been read (or has failed), so that the maps never hold a destroyed
    // object and a failed read leaks nothing.
    // (A deque: growing it never holds two copies of the references.)
    std::deque<::core::SmartPtr<Object>> mHeldObjects;
    std::int32_t mDepth = 0;
    std::int32_t mMaxDepth = kDefaultMaxDepth;
    // Bytes that realignments moved backwards, which the reads then see again.
    std::int64_t mBacktracked = 0;
    RecordObserver* mRecordObserver = nullptr;
};

// Writes one record for the object (may be none). With share, the object
// gets an id and later writes of it become back-references.
void writeObject(Serializer& serializer, const Serializable* object, stream::Stream& stream, bool share);

// Reads one record: the object (the existing instance, filled, when given),
// or none. expected is kAnyType or the kind the caller will treat it as.
Serializable* readObject(Serializer& serializer, const ::core::Type& expected, Serializable* existing,
                         stream::Stream& stream);

// readObject for a reader that survives a failed record: when a
// core::Exception leaves the record once its header (tag, id, SerialUID,
// data length) has been read, the stream is moved to the record's end before
// the exception goes on, so the fields after the record are read from their
// own bytes. A header that cannot be read leaves the stream where it failed.
Serializable* readObjectRecovering(Serializer& serializer, const ::core::Type& expected, Serializable* existing,
                                   stream::Stream& stream);

// readObject with T's type as the expected one.
template <typename T>
T* readObjectAs(Serializer& serializer, stream::Stream& stream, T* existing = nullptr) {
    Serializable* read = readObject(serializer, T::sType, existing, stream);
    // Read into the instance given (an embedded object's usual case): it
    // already is a T, so no cast through the hierarchy is needed.
    if (existing != nullptr && read == static_cast<Serializable*>(existing)) {
        return existing;
    }
    return dynamic_cast<T*>(read);
}

} // namespace norvo::core
