#include "object/Serializer.h"

#include "core/Escape.h"
#include "core/Exception.h"
#include "core/Logger.h"
#include "object/IOException.h"
#include "object/Stream.h"

#include <cstring>
#include <limits>

namespace norvo::core {

// Being constant-initialized, it is ready before any dynamic initializer runs, so start-up code in
// other source files can refer to it.
constinit const ::core::Type kAnyType{""};

NORVO_DEFINE_TYPE(Serializer, "Serializer", &Object::sType)

namespace {

// The tags are four bare bytes without a terminator, so they are written and compared with an
// explicit length of 4, not as C strings.
constexpr char kObjectTag[4] = {'O', 'C', 'N', 'T'};
constexpr char kReferenceTag[4] = {'O', 'R', 'E', 'F'};
// Both directions keep to this limit: writeObject refuses a longer name, and the reader sizes its
// fixed name buffer from it.
constexpr std::int32_t kMaxTypeNameLength = 255;

// A type without a name counts as "any" as well as kAnyType itself, so passing one as the expected
// type switches the kind check off.
bool isAnyType(const ::core::Type& type) {
    return &type == &kAnyType || type.getName() == nullptr || type.getName()[0] == '\0';
}

// Keeps the nesting depth of records being read.
class DepthGuard {
public:
    // The destructor lowers the depth again on every way out, exceptions included, so a failed
    // record does not use up nesting levels for the records after it.
    explicit DepthGuard(std::int32_t& depth) : mDepth(depth) { ++mDepth; }
    ~DepthGuard() { --mDepth; }
    // A copy would lower the depth a second time for a single increment.
    DepthGuard(const DepthGuard&) = delete;
    DepthGuard& operator=(const DepthGuard&) = delete;

private:
    std::int32_t& mDepth;
};

// The stream's whole size, seen from its position.
std::int64_t streamSize(const stream::Stream& stream) {
    const std::int64_t position = stream.tell();
    const std::int64_t remaining = stream.available();
    // Compares before adding, because the sum could overflow a signed 64-bit value: with position
    // 10 and the largest possible remaining count, the result is capped at that maximum.
    return remaining > std::numeric_limits<std::int64_t>::max() - position ? std::numeric_limits<std::int64_t>::max()
                                                                           : position + remaining;
}

} // namespace

Serializer::Serializer(FormatVersion version) : mFormatVersion(version) {}

Serializer::~Serializer() {
    // Newest first: an object refers only to objects that were complete
    // before it (its children, earlier records), which are then still held
    // here, so no release starts a chain of destructors through a long list.
    while (!mHeldObjects.empty()) {
        // A deque's own destructor promises no order of destruction, so the references are dropped
        // one by one from the back.
        mHeldObjects.pop_back();
    }
}

::core::SmartPtr<Serializer> Serializer::withRegisteredFactories(FormatVersion version) {
    ::core::SmartPtr<Serializer> serializer(new Serializer(version));
    serializer->addRegisteredFactories();
    return serializer;
}

void Serializer::addFactory(const ::core::Type& type, ObjectFactory factory) {
    // An empty factory is ignored, since createInstance calls the newest entry of a queue without
    // testing it.
    if (factory) {
        mFactories[&type].push_back(std::move(factory));
        // A new type, or a queue that was empty until now, is not in the name index yet; the next
        // createInstance rebuilds it.
        mFactoryIndexValid = false;
    }
}

void Serializer::addRegisteredFactories() {
    for (auto& [type, factory] : ObjectFactoryRegistry::instance().entries()) {
        addFactory(*type, std::move(factory));
    }
}

// Looks the name up in an index that is rebuilt on demand. The new object comes back as a raw
// pointer that this class does not hold yet; readRecordContent either holds it or disposes of it.
Object* Serializer::createInstance(std::string_view typeName) const {
    if (!mFactoryIndexValid) {
        mFactoryIndex.clear();
        // In registry order, so the first type of a name wins.
        for (const auto& [type, factories] : mFactories) {
            if (!factories.empty() && type->getName() != nullptr) {
                // emplace leaves an existing entry alone, which is what makes the first type win.
                // The stored pointer stays good because map nodes do not move when other types are
                // added.
                mFactoryIndex.emplace(type->getName(), &factories);
            }
        }
        mFactoryIndexValid = true;
    }
    auto it = mFactoryIndex.find(typeName);
    return it == mFactoryIndex.end() ? nullptr : it->second->back()();
}

Serializable* Serializer::getReadObject(std::int32_t id) const {
    const auto key = static_cast<std::uint32_t>(id);
    if (key < mReadById.size()) {
        return mReadById[key];
    }
    auto it = mReadAbove.find(key);
    return it == mReadAbove.end() ? nullptr : it->second;
}

std::int32_t Serializer::getObjectId(const Serializable* object) {
    // Without the merge, an object that was read but not yet written would seem to have no id.
    mergeReadObjects();
    auto it = mWrittenObjects.find(object);
    return it == mWrittenObjects.end() ? -1 : it->second;
}

void Serializer::writeFailed(const char* label) const {
    throw stream::IOException("Error serializing object [%s@%8X]: %s", getType().getName(), streamAddress(this),
                              label);
}

void Serializer::readFailed(const char* label) const {
    throw stream::IOException("Error deserializing object [%s@%8X]: %s", getType().getName(), streamAddress(this),
                              label);
}

void Serializer::mergeReadObjects() {
    if (mReadObjectsMerged) {
        return;
    }
    // In id order, as before: an object read under two ids keeps the lower.
    for (std::size_t id = 0; id < mReadById.size(); ++id) {
        if (mReadById[id] != nullptr) {
            mWrittenObjects.emplace(mReadById[id], static_cast<std::int32_t>(id));
        }
    }
    for (const auto& [id, object] : mReadAbove) {
        mWrittenObjects.emplace(object, static_cast<std::int32_t>(id));
    }
    mReadObjectsMerged = true;
}

void Serializer::enterReadObject(std::int32_t id, Serializable* object) {
    const auto key = static_cast<std::uint32_t>(id);
    if (key >= mReadById.size() && key < denseIdLimit()) {
        // The array grows over the id; ids it now covers leave the map.
        mReadById.resize(static_cast<std::size_t>(key) + 1, nullptr);
        const auto covered = mReadAbove.lower_bound(static_cast<std::uint32_t>(mReadById.size()));
        for (auto it = mReadAbove.begin(); it != covered; ++it) {
            mReadById[it->first] = it->second;
        }
        mReadAbove.erase(mReadAbove.begin(), covered);
    }
    // The first object read under an id keeps it.
    if (key < mReadById.size()) {
        if (mReadById[key] == nullptr) {
            mReadById[key] = object;
        }
    } else {
        mReadAbove.emplace(key, object);
    }
    if (mReadObjectsMerged) {
        mWrittenObjects.emplace(object, id);
    }
    // Ids are compared unsigned, as the read map does; a later shared object
    // must not take an id a back-reference of this stream already means.
    if (key >= static_cast<std::uint32_t>(mNextId)) {
        mNextId = static_cast<std::int32_t>(key + 1);
    }
}

void Serializer::hold(Object* object) {
    if (object != nullptr) {
        mHeldObjects.emplace_back(object);
    }
}

void writeObject(Serializer& serializer, const Serializable* object, stream::Stream& stream, bool share) {
    // Every class writes its SUID first, which the headers of the older
    // formats say is not there: such a stream could not be read back.
    if (serializer.mFormatVersion <= kFormatVersion1001) {
        const auto& version = serializer.mFormatVersion.mBytes;
        throw stream::IOException("Object stream format version %u.%u.%u.%u can only be read. Object stream write "
                                  "aborted",
                                  static_cast<unsigned int>(version[0]), static_cast<unsigned int>(version[1]),
                                  static_cast<unsigned int>(version[2]), static_cast<unsigned int>(version[3]));
    }
    serializer.mergeReadObjects();
    if (object != nullptr) {
        // The share flag is not consulted here: an object that already has an id, from a write or
        // a read, becomes a reference even when the caller passes false.
        auto it = serializer.mWrittenObjects.find(object);
        if (it != serializer.mWrittenObjects.end() && it->second != -1) {
            serializer.checkWrite(stream.write(kReferenceTag, 1, 4) == 4, "OREF");
            serializer.checkWrite(stream.writeInt32(it->second), "ObjectID");
            serializer.checkWrite(stream.writeInt32(0), "OREF data length");
            ++serializer.mRecordCount;
            return;
        }
    }

    std::int32_t id = -1;
    if (share && object != nullptr) {
        // -1 means unshared: once the ids below it are taken (a stream read
        // may have used them), no shared object can be written any more.
        serializer.checkWrite(serializer.mNextId != -1, "ObjectID");
        id = serializer.mNextId;
        // Adding as unsigned avoids signed overflow: after 2147483647 the ids go on at -2147483648
        // and climb towards -1.
        serializer.mNextId = static_cast<std::int32_t>(static_cast<std::uint32_t>(id) + 1);
        // Entered before the body is written, so an object that reaches itself through its own
        // fields produces a reference instead of endless recursion.
        serializer.mWrittenObjects[object] = id;
    }
    serializer.checkWrite(stream.write(kObjectTag, 1, 4) == 4, "OCNT");
    serializer.checkWrite(stream.writeInt32(id), "ObjectID");
    if (serializer.mFormatVersion > kFormatVersion1000) {
        const std::int32_t suid = object != nullptr ? object->serialVersionUID() : 0;
        serializer.checkWrite(stream.writeSUID(suid), "SerialUID");
        if (object != nullptr && suid == 0) {
            logging::engineLog().warning("Zero SerialVersionUID written for instance '%s'",
                                         object->getType().getName());
        }
    }
    // The length is not known until the body is written. A zero holds its place and this position
    // is kept for the return, so the stream must be able to seek.
    const std::int64_t lengthPosition = stream.tell();
    serializer.checkWrite(stream.writeInt32(0), "OCNT data length");
    // A null object ends here with id -1 and length 0, the pair by which readRecordBody recognises
    // it.
    if (object == nullptr) {
        ++serializer.mRecordCount;
        return;
    }

    const char* name = object->getType().getName();
    const std::size_t length = name != nullptr ? std::strlen(name) : 0;
    if (length > 0) {
        if (length > static_cast<std::size_t>(kMaxTypeNameLength)) {
            throw ::core::IllegalArgumentException(
                "Type name too long ('%s', %d>%d characters). Object stream read aborted", name,
                static_cast<int>(std::min<std::size_t>(length, std::numeric_limits<int>::max())), kMaxTypeNameLength);
        }
        serializer.checkWrite(stream.writeString(std::string_view(name, length)), "typename");
    } else {
        // The length field is written even for a nameless type, so a real object has at least 4
        // data bytes and an unshared one cannot be taken for a null record.
        serializer.checkWrite(stream.writeInt32(0), "typename length");
    }

    object->serialize(stream, serializer);

    const std::int64_t end = stream.tell();
    // The length counts what follows its own 4-byte field: with the field at 12 and the end at
    // 116, it is 116 - 12 - 4 = 100. Nested records are included.
    const std::int64_t dataLength = end - lengthPosition - 4;
    serializer.checkWrite(dataLength >= 0 && dataLength <= std::numeric_limits<std::int32_t>::max(),
                          "OCNT data length");
    serializer.checkWrite(stream.seek(lengthPosition, stream::Stream::ORIGIN_START), "OCNT data length");
    serializer.checkWrite(stream.writeInt32(static_cast<std::int32_t>(dataLength)), "OCNT data length");
    // Without this return to the end, the next write would overwrite the start of the body just
    // written.
    serializer.checkWrite(stream.seek(end, stream::Stream::ORIGIN_START), "OCNT data length");
    ++serializer.mRecordCount;
}

Serializable* readObject(Serializer& serializer, const ::core::Type& expected, Serializable* existing,
                         stream::Stream& stream) {
    return serializer.readRecord(expected, existing, stream, false);
}

Serializable* readObjectRecovering(Serializer& serializer, const ::core::Type& expected, Serializable* existing,
                                   stream::Stream& stream) {
    return serializer.readRecord(expected, existing, stream, true);
}

Serializable* Serializer::readRecord(const ::core::Type& expected, Serializable* existing, stream::Stream& stream,
                                     bool recover) {
    Serializer& serializer = *this;
    RecordWatch watch(serializer.mRecordObserver, stream);
    RecordInfo& info = watch.info();
    char tag[4];
    serializer.checkRead(stream.readRaw4(tag), "OCNT/OREF");
    std::memcpy(info.mTag, tag, 4);
    info.mHasTag = true;

    if (std::memcmp(tag, kObjectTag, 4) == 0) {
        ++serializer.mRecordCount;
        ++serializer.mRecordsRead;
        return serializer.readRecordBody(expected, existing, stream, watch, recover);
    }

    if (std::memcmp(tag, kReferenceTag, 4) == 0) {
        ++serializer.mRecordCount;
        ++serializer.mRecordsRead;
        std::int32_t id = 0;
        std::int32_t length = 0;
        serializer.checkRead(stream.readInt32(id), "ObjectID");
        info.mId = id;
        info.mHasId = true;
        serializer.checkRead(stream.readInt32(length), "OREF data length");
        info.mDataLength = length;
        info.mHasDataLength = true;
        info.mEnd = info.mOffset + 12;
        Serializable* object = serializer.getReadObject(id);
        if (object == nullptr) {
            logging::engineLog().warning("Unresolved object reference (#%8X)", static_cast<unsigned int>(id));
            watch.finish(RecordOutcome::UNRESOLVED, nullptr, info.mEnd);
            return nullptr;
        }
        // A reference must not smuggle in an object of another kind than
        // the record would have been allowed to create.
        if (!isAnyType(expected) && !object->getType().isA(expected)) {
            throw ::core::IllegalArgumentException("Invalid object type read (expected '%s', found '%s')",
                                                   expected.getName(), object->getType().getName());
        }
        watch.finish(RecordOutcome::RESOLVED, object, info.mEnd);
        return object;
    }

    char text[5] = {tag[0], tag[1], tag[2], tag[3], '\0'};
    throw ::core::UnsupportedOperationException("Unknown stream signature '%s'",
                                                ::core::escapeControls(std::string_view(text, 4)).c_str());
}

Serializable* Serializer::readRecordBody(const ::core::Type& expected, Serializable* existing,
                                         stream::Stream& stream, RecordWatch& watch, bool recover) {
    RecordInfo& info = watch.info();
    std::int32_t id = 0;
    std::int32_t serialUID = 0;
    std::int32_t dataLength = 0;
    const bool hasSerialUID = mFormatVersion > kFormatVersion1000;
    checkRead(stream.readInt32(id), "ObjectID");
    info.mId = id;
    info.mHasId = true;
    if (hasSerialUID) {
        checkRead(stream.readSUID(serialUID), "SerialUID");
        info.mSerialUID = serialUID;
        info.mHasSerialUID = true;
    }
    checkRead(stream.readInt32(dataLength), "OCNT data length");
    info.mDataLength = dataLength;
    info.mHasDataLength = true;
    // The record must lie inside the stream, so every seek to its end stays
    // inside too.
    checkRead(stream.canDeliver(dataLength, 1), "OCNT data length");
    // Measured just after the length field, matching how writeObject computes it. The type name
    // and the body both lie before this end.
    const std::int64_t end = stream.tell() + dataLength;
    info.mEnd = end;

    // Both conditions are needed: id -1 with data is an unshared object, which is read like any
    // other but not entered in the maps.
    if (id == -1 && dataLength == 0) {
        watch.finish(RecordOutcome::NULL_OBJECT, nullptr, end);
        return nullptr;
    }
    const RecordHeader header{id, serialUID, hasSerialUID, end};
    if (!recover) {
        return readRecordContent(expected, existing, stream, watch, header);
    }
    // Recovery begins only here because the end is now known. Exceptions that are not
    // core::Exception pass through without moving the stream.
    try {
        return readRecordContent(expected, existing, stream, watch, header);
    } catch (const ::core::Exception&) {
        resynchronise(stream, end);
        throw;
    }
}

void Serializer::resynchronise(stream::Stream& stream, std::int64_t end) {
    const std::int64_t position = stream.tell();
    // Moving forward to the end is not charged, since it makes no byte be read twice.
    if (position > end) {
        // Failed bodies that ran past their end count against the same
        // budget as realignments, so recovering cannot multiply the work.
        if (mBacktracked + (position - end) > streamSize(stream)) {
            return;
        }
        mBacktracked += position - end;
    }
    // The end lies inside the stream (checked with the header), so the seek
    // cannot fail.
    stream.seek(end, stream::Stream::ORIGIN_START);
}

Serializable* Serializer::readRecordContent(const ::core::Type& expected, Serializable* existing,
                                            stream::Stream& stream, RecordWatch& watch,
                                            const RecordHeader& header) {
    const std::int32_t id = header.mId;
    const std::int64_t end = header.mEnd;
    if (mDepth >= mMaxDepth) {
        throw stream::IOException("Object records nested deeper than %d levels. Object stream read aborted",
                                  mMaxDepth);
    }
    DepthGuard depth(mDepth);

    std::int32_t nameLength = 0;
    checkRead(stream.readInt32(nameLength), "typename length");
    if (nameLength > kMaxTypeNameLength) {
        throw ::core::IllegalArgumentException("Type name too long (%d>%d characters). Object stream read aborted",
                                               nameLength, kMaxTypeNameLength);
    }
    checkRead(stream.canDeliver(nameLength, 1), "typename length");
    char name[kMaxTypeNameLength + 1];
    const auto size = static_cast<std::size_t>(nameLength);
    checkRead(stream.readRaw(name, size), "typename");
    name[size] = '\0';
    const std::string_view typeName(name, size);
    watch.typeName(typeName);
    // The name as log lines and messages show it: stream text, escaped; made
    // only for them, since a record read without trouble never shows it.
    const auto shownName = [&typeName] { return ::core::escapeControls(typeName); };

    if (header.mHasSerialUID && header.mSerialUID == 0) {
        logging::engineLog().warning("Zero SerialVersionUID read for instance '%s'", shownName().c_str());
    }

    Serializable* instance = existing;
    Object* created = nullptr;
    if (instance == nullptr) {
        created = createInstance(typeName);
        if (created == nullptr) {
            logging::engineLog().warning(
                "Unable to create object instance for type name '%s'. Skipping object stream read.",
                shownName().c_str());
            checkRead(stream.seek(end, stream::Stream::ORIGIN_START), "OCNT data length");
            watch.finish(RecordOutcome::SKIPPED, nullptr, end);
            return nullptr;
        }
        instance = created;
    }

    if (!isAnyType(expected) && !instance->getType().isA(expected)) {
        if (created != nullptr && created->getRefCount() == 0) {
            delete created;
        }
        throw ::core::IllegalArgumentException("Invalid object type read (expected '%s', found '%s')",
                                               expected.getName(), shownName().c_str());
    }

    // What this read holds once the body is read: the object it created, or
    // an existing instance it enters in the maps, so that a back-reference
    // stays valid when the caller drops it. An uncounted existing instance
    // (a member, a local) is not held: a reference would destroy it.
    Object* held = created;
    if (id != -1) {
        enterReadObject(id, instance);
        if (held == nullptr) {
            auto* object = dynamic_cast<Object*>(instance);
            if (object != nullptr && object->getRefCount() > 0) {
                held = object;
            }
        }
    }

    try {
        if (mFormatVersion > kFormatVersion1001) {
            instance->deserialize(stream, *this);
        } else if (mFormatVersion > kFormatVersion1000) {
            instance->deserializeVersion(stream, *this, header.mSerialUID);
        } else {
            instance->deserializeLegacy(stream, *this);
        }
    } catch (...) {
        hold(held);
        throw;
    }
    hold(held);

    const std::int64_t position = stream.tell();
    if (position != end) {
        logging::engineLog().warning(
            "Stream offset mismatch for object type '%s' (expected %8X, found %8X). Forcing stream position "
            "adjustment.",
            shownName().c_str(), static_cast<unsigned int>(end), static_cast<unsigned int>(position));
        if (position > end) {
            // Seeking back lets later fields read these bytes again; bounded
            // by the stream's size so nested records cannot multiply the work.
            mBacktracked += position - end;
            if (mBacktracked > streamSize(stream)) {
                throw stream::IOException(
                    "Stream offset mismatches moved back further than the stream is long (%lld bytes). Object "
                    "stream read aborted",
                    static_cast<long long>(mBacktracked));
            }
        }
        checkRead(stream.seek(end, stream::Stream::ORIGIN_START), "OCNT data length");
        watch.finish(RecordOutcome::REALIGNED, instance, position);
        return instance;
    }
    watch.finish(RecordOutcome::READ, instance, end);
    return instance;
}

} // namespace norvo::core
