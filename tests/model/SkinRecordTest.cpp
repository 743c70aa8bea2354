// Skinning records by hand in every format and byte order: read, written
// back byte-identical, wrong signatures, duplicate partition lists and
// counts the stream cannot back.

#include "SkinStreams.h"
#include "scene/SceneTestSupport.h"
#include "object/LargestAllocation.h"

#include "core/Exception.h"
#include "model/BoneFrames.h"
#include "model/Skin.h"
#include "model/SkinData.h"
#include "model/SkinPartition.h"
#include "model/SkinPartitionList.h"
#include "object/MemoryStream.h"
#include "object/Serializer.h"
#include "scene/Node.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace norvo::test {
namespace {

using core::FormatVersion;
using geometry::BoneFrames;
using geometry::Skin;
using geometry::SkinData;
using geometry::SkinPartition;
using geometry::SkinPartitionList;

// The formats a record is read in. The expected bytes of a write are built for kFormatVersion1002
// whichever of these the object came from, so the older two check the upgrade and the last checks
// the round trip. The trace messages print mBytes[3] to tell them apart.
constexpr FormatVersion kFormats[] = {core::kFormatVersion1000, core::kFormatVersion1001, core::kFormatVersion1002};

// The lists hold signed values while the record builders take unsigned ones. The iterator range
// converts element by element, so 0xFFFFFFFF is expected back as -1 and 7 stays 7.
std::vector<std::int32_t> ints(const std::vector<std::uint32_t>& values) {
    return {values.begin(), values.end()};
}

// The bone index attribute: two vertices of four 8-bit bone indices.
Vatt boneIndexVatt() {
    Vatt v;
    v.mapping = 0;
    v.mask = 0x1;
    v.length = 2;
    v.components = 4;
    v.stride = 4;
    v.format = 6;
    v.usage = 1;
    v.storage = 2;
    v.owner = 1;
    v.shorts = {};
    // The size must be length times stride, here 2 x 4 = 8 bytes: vertex 0 lists bones 1, 0, 0, 0
    // and vertex 1 lists bones 0, 1, 0, 0. Single bytes have no order, so the same array is
    // expected whether or not the record is swapped.
    v.raw = {1, 0, 0, 0, 0, 1, 0, 0};
    return v;
}

// Both list types share one body layout and differ in signature and type name, so they run through
// the same values side by side. Reading is checked through values(), writing by comparing whole
// records.
TEST(SkinRecordTest, IndexListsReadAndWriteBackInEveryFormat) {
    // The three lists cover the empty case, a single value, and values that expose conversion
    // mistakes: 0xFFFFFFFF has its top bit set and must come back as -1, while 0x01020304 has four
    // different bytes, so a missed swap would turn it into 0x04030201.
    const std::vector<std::vector<std::uint32_t>> lists = {{}, {7}, {1, 0xFFFFFFFF, 0x01020304}};
    for (const FormatVersion format : kFormats) {
        for (const bool swap : {false, true}) {
            for (const auto& values : lists) {
                SCOPED_TRACE(::testing::Message() << "format " << int(format.mBytes[3]) << " swap " << swap
                                                  << " size " << values.size());
                // Declared inside the innermost loop so that every read starts from an empty list
                // and cannot pass on values left by the previous one.
                SkinPartition::BoneIndexList bones;
                readInto(plainRecord(swap, format, "BoneIndexList", indexListBody(swap, false, "BOIL", values)),
                         format, bones);
                EXPECT_EQ(bones.values(), ints(values));
                SkinPartition::TriangleIndexList triangles;
                readInto(
                    plainRecord(swap, format, "TriangleIndexList", indexListBody(swap, false, "TRIL", values)),
                    format, triangles);
                EXPECT_EQ(triangles.values(), ints(values));

                // An empty list writes its signature and the count 0 only.
                EXPECT_EQ(written(bones, swap),
                          plainRecord(swap, core::kFormatVersion1002, "BoneIndexList",
                                      indexListBody(swap, false, "BOIL", values))
                              .bytes()
                              .vec());
                EXPECT_EQ(written(triangles, swap),
                          plainRecord(swap, core::kFormatVersion1002, "TriangleIndexList",
                                      indexListBody(swap, false, "TRIL", values))
                              .bytes()
                              .vec());
            }
        }
    }
}

// Two partitions with different contents make the order visible: the first covers triangle indices
// 0 to 5, the second starts at 6 with a count of 3. The second also has an empty bone list, so the
// reader must go on correctly to the triangle list behind a list of size 0.
TEST(SkinRecordTest, PartitionListReadsItsPartitionsInOrderAndWritesThemBack) {
    for (const FormatVersion format : kFormats) {
        for (const bool swap : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "format " << int(format.mBytes[3]) << " swap " << swap);
            const Fields list = partitionListBody(
                swap, format, 24,
                {partitionBody(swap, format, 0, 6, {3, 1}, {0, 1, 2, 2, 1, 3}), partitionBody(swap, format, 6, 3, {}, {4, 5, 6})});
            SkinPartitionList read;
            readInto(plainRecord(swap, format, "SkinPartitionList", list), format, read);
            EXPECT_EQ(read.getIndexStart(), 24);
            // A fatal check, because the lines below index the vector at 0 and 1 and dereference
            // what they find.
            ASSERT_EQ(read.getPartitions().size(), 2u);
            const SkinPartition& first = *read.getPartitions()[0];
            EXPECT_EQ(first.getTriangleIndexStart(), 0);
            EXPECT_EQ(first.getTriangleIndexCount(), 6);
            EXPECT_EQ(first.getBoneIndexList().values(), (std::vector<std::int32_t>{3, 1}));
            EXPECT_EQ(first.getTriangleIndexList().values(), (std::vector<std::int32_t>{0, 1, 2, 2, 1, 3}));
            const SkinPartition& second = *read.getPartitions()[1];
            EXPECT_EQ(second.getTriangleIndexStart(), 6);
            EXPECT_EQ(second.getTriangleIndexCount(), 3);
            EXPECT_TRUE(second.getBoneIndexList().values().empty());

            // The expected output has to be built anew instead of reusing the input: the nested
            // partition and index list records are wrapped according to the format as well, so the
            // version must change at every level, not just in the outer record.
            const Fields current = partitionListBody(
                swap, core::kFormatVersion1002, 24,
                {partitionBody(swap, core::kFormatVersion1002, 0, 6, {3, 1}, {0, 1, 2, 2, 1, 3}),
                 partitionBody(swap, core::kFormatVersion1002, 6, 3, {}, {4, 5, 6})});
            EXPECT_EQ(written(read, swap),
                      plainRecord(swap, core::kFormatVersion1002, "SkinPartitionList", current).bytes().vec());
        }
    }
}

// Covers a whole skin data record: counts, root transform, two bones, the bone index attribute and
// two partition lists. The values read are checked one by one first, then the written record is
// compared byte for byte.
TEST(SkinRecordTest, SkinDataReadsBonesBoneIndicesAndPartitionListsAndWritesThemBack) {
    BoneFields moved;
    // Sixteen matrix cells row by row, then three scales. The fifth float, -1, is therefore
    // mMatrix[1][0], and the seventeenth, 2, is mScale[0]; the checks on bone 1 below rely on
    // these positions.
    moved.skinToBone = {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1, 2, 2, 2};
    // No vertices, in contrast to the default bone with two, so a bone whose vertex count is 0 is
    // read and written as well.
    moved.vertices = {};
    const std::vector<BoneFields> bones = {BoneFields{}, moved};
    for (const FormatVersion format : kFormats) {
        for (const bool swap : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "format " << int(format.mBytes[3]) << " swap " << swap);
            // Takes the format as a parameter because the same two lists are needed twice: in the
            // format being read, and in kFormatVersion1002 for the expected output. The second
            // entry is written under 9 although the list itself says 12, to show which of the two
            // numbers counts.
            auto lists = [&](FormatVersion f) {
                return std::vector<std::pair<std::uint32_t, Fields>>{
                    {0, partitionListBody(swap, f, 0, {partitionBody(swap, f, 0, 3, {1, 0}, {0, 1, 2})})},
                    {9, partitionListBody(swap, f, 12, {})}};
            };
            // The smart pointer has to stay in scope to the end of the pass, since data below is a
            // plain pointer into the same object.
            const ::core::SmartPtr<core::Object> object =
                readTop(skinDataRecord(swap, format, bones, boneIndexVatt(), lists(format)), format);
            auto* data = dynamic_cast<SkinData*>(object.get());
            ASSERT_NE(data, nullptr);
            ASSERT_EQ(data->getBoneCount(), 2);
            EXPECT_EQ(data->getMaxBonesPerVertex(), 4);
            EXPECT_EQ(data->getMaxBonesPerPartition(), 16);
            // skinDataRecord writes 9, 8, 7 as the last matrix row of the root transform; the 9 is
            // the thirteenth float and so lands in row 3, column 0.
            EXPECT_EQ(data->getRootParentToSkin().mMatrix[3][0], 9.0f);
            const SkinData::BoneData& first = data->getBone(0);
            EXPECT_EQ(first.mSkinToBone, scene::Transform{});
            EXPECT_EQ(first.mBound, (scene::Sphere{{1, 2, 3}, 4}));
            ASSERT_EQ(first.getVertexCount(), 2);
            EXPECT_EQ(first.mVertexData[1].mIndex, 7);
            EXPECT_EQ(first.mVertexData[1].mWeight, 1.0f);
            EXPECT_EQ(data->getBone(1).mSkinToBone.mMatrix[1][0], -1.0f);
            EXPECT_EQ(data->getBone(1).mSkinToBone.mScale[0], 2.0f);
            EXPECT_EQ(data->getBone(1).getVertexCount(), 0);
            EXPECT_EQ(hostBytes(data->getBoneIndices()), boneIndexVatt().raw);
            EXPECT_EQ(data->getBoneIndices().getComponents(), 4);
            // Registered under the list's own index start, not the one
            // written before it.
            ASSERT_EQ(data->getPartitions().size(), 2u);
            ASSERT_NE(data->findPartitionList(0), nullptr);
            EXPECT_EQ(data->findPartitionList(0)->getPartitions().size(), 1u);
            ASSERT_NE(data->findPartitionList(12), nullptr);
            EXPECT_EQ(data->findPartitionList(9), nullptr);

            std::vector<std::pair<std::uint32_t, Fields>> back = lists(core::kFormatVersion1002);
            // Writing takes the number in front of a list from the list's own index start, so the
            // 9 that was read comes back as 12.
            back[1].first = 12;
            // Legacy attributes keep the host copy of mapping 0.
            Vatt indices = boneIndexVatt();
            indices.storage = format == core::kFormatVersion1000 ? 3 : 2;
            EXPECT_EQ(written(*data, swap),
                      skinDataRecord(swap, core::kFormatVersion1002, bones, indices, back).bytes().vec());
        }
    }
}

// A null frame keeps its place: with a count of 2 and two null records, the object still reports
// two entries, and writing puts both null records back.
TEST(SkinRecordTest, BoneFramesKeepNullEntriesInEveryFormat) {
    for (const FormatVersion format : kFormats) {
        for (const bool swap : {false, true}) {
            SCOPED_TRACE(::testing::Message() << "format " << int(format.mBytes[3]) << " swap " << swap);
            // The format decides two things here, whether the body opens with a SUID and which
            // form the object part takes. The same lambda then serves for the input and for the
            // expected kFormatVersion1002 output.
            auto body = [&](FormatVersion f) {
                Fields fields(swap);
                if (bodyHasSUID(f)) {
                    fields.suid(2);
                }
                fields.objectPart("BoneFrames", f == core::kFormatVersion1000).i32(2);
                return fields.add(nullRecord(swap, f)).add(nullRecord(swap, f));
            };
            const ::core::SmartPtr<core::Object> object = readTop(record(swap, format, "BoneFrames", 2, body(format)), format);
            auto* frames = dynamic_cast<BoneFrames*>(object.get());
            ASSERT_NE(frames, nullptr);
            EXPECT_EQ(frames->getCount(), 2);
            EXPECT_EQ(frames->getFrame(0), nullptr);
            EXPECT_EQ(frames->getFrame(1), nullptr);
            EXPECT_EQ(written(*frames, swap),
                      record(swap, core::kFormatVersion1002, "BoneFrames", 2, body(core::kFormatVersion1002)).bytes().vec());
        }
    }
}

// Each record type gets a well-formed envelope with a foreign signature inside. The complete
// message is compared, so a change to its wording in the readers has to be repeated here.
TEST(SkinRecordTest, WrongSignaturesNameTheRecord) {
    struct Case {
        const char* what;
        Fields bytes;
        core::Serializable* object;
        std::string message;
    };
    SkinPartition::BoneIndexList bones;
    SkinPartition::TriangleIndexList triangles;
    SkinPartition partition;
    SkinPartitionList list;
    SkinData::BoneData bone;
    const FormatVersion f = core::kFormatVersion1002;
    // The signature differs from the right one in the last letter alone, so a reader comparing
    // fewer than four characters would let it through.
    Fields badPartition(false);
    badPartition.tag("SKNQ").i32(0).i32(0);
    Fields badList(false);
    badList.tag("SKPX").i32(0).i32(0);
    // Nothing follows the signature. The expected message therefore also shows that the signature
    // is checked before the transform is read; otherwise the failure would be about missing bytes.
    Fields renamedBone(false);
    renamedBone.tag("BDAX");
    const std::string prefix = "IllegalArgumentException: ";
    Case cases[] = {
        {"BOIL", plainRecord(false, f, "BoneIndexList", indexListBody(false, false, "TRIL", {})), &bones,
         prefix + "Invalid BoneIndexList in stream (expected 'BOIL', found 'TRIL')"},
        {"TRIL", plainRecord(false, f, "TriangleIndexList", indexListBody(false, false, "BOIL", {})), &triangles,
         prefix + "Invalid TriangleIndexList in stream (expected 'TRIL', found 'BOIL')"},
        {"SKNP", plainRecord(false, f, "SkinPartition", badPartition), &partition,
         prefix + "Invalid SkinPartitionList in stream (expected 'SKNP', found 'SKNQ')"},
        {"SKPL", plainRecord(false, f, "SkinPartitionList", badList), &list,
         prefix + "Invalid SkinPartitionList in stream (expected 'SKPL', found 'SKPX')"},
        {"BDAT", plainRecord(false, f, "BoneData", renamedBone), &bone,
         prefix + "Invalid BoneData in stream (expected 'BDAT', found 'BDAX')"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(readIntoFailure(c.bytes, f, c.object), c.message);
    }
}

// The two entries are written under 5 and 6, but both lists carry the index start 5. They collide
// because registration goes by the list's own start; going by the number in front, the record
// would read without complaint.
TEST(SkinRecordTest, ASecondListForTheSameIndexStartIsRefused) {
    const FormatVersion f = core::kFormatVersion1002;
    const Fields bytes = skinDataRecord(false, f, {}, boneIndexVatt(),
                                        {{5, partitionListBody(false, f, 5, {})}, {6, partitionListBody(false, f, 5, {})}});
    const std::string failure = readIntoFailure(bytes, f, nullptr);
    // The text between the parentheses varies with the existing list, so the message is compared
    // by its beginning and its end.
    const std::string prefix = "IllegalArgumentException: An existing partition list (";
    const std::string suffix = ") has already been registered for index '5'";
    // Must be fatal: if the failure were shorter than the suffix, for instance empty because
    // nothing was thrown, the subtraction below would wrap around and substr would throw
    // std::out_of_range.
    ASSERT_GT(failure.size(), prefix.size() + suffix.size()) << failure;
    EXPECT_EQ(failure.substr(0, prefix.size()), prefix);
    EXPECT_EQ(failure.substr(failure.size() - suffix.size()), suffix);

    // The same rule through addPartitionList directly. The second list is refused by an exception,
    // and the first remains registered, so the size stays 1.
    SkinData data;
    data.addPartitionList(std::make_unique<SkinPartitionList>(3));
    EXPECT_THROW(data.addPartitionList(std::make_unique<SkinPartitionList>(3)), ::core::IllegalArgumentException);
    EXPECT_EQ(data.getPartitions().size(), 1u);
}

// A bone or the bone index attribute is read into the skin data's own
// member: a null record or a reference to another object in its place
// leaves it unread and fails with the member's label.
TEST(SkinRecordTest, EmbeddedRecordsMustFillTheirOwnSlot) {
    const FormatVersion f = core::kFormatVersion1002;
    // The skin data record has the id 5 and its first bone the id 7. They must differ so that the
    // reference to 7 in the first case means the bone.
    const std::uint32_t id = 5;
    // Two bones, the first under an id of its own.
    const Fields bone = record(false, f, "BoneData", 2, boneBody(false, true, BoneFields{}), 7);
    // Writes the skin data by hand because skinDataRecord wraps its bones itself and cannot put a
    // reference or a null record in their place. The count of 2 is fixed: the shared bone comes
    // first, then the record under test, and the closing 0 stands for no partition lists.
    auto skinData = [&](const Fields& secondBone, const Fields& boneIndices) {
        Fields body(false);
        body.suid(2).objectPart("SkinData", false).i32(2).i32(4).i32(16);
        const TransformFloats identity = identityFloats();
        floats(body, identity.data(), identity.size());
        body.add(bone).add(secondBone).add(boneIndices).i32(0);
        return record(false, f, "SkinData", 2, body, id);
    };
    const Fields secondBone = plainRecord(false, f, "BoneData", boneBody(false, false, BoneFields{}));
    const Fields indices = vattRecord(false, f, 4, boneIndexVatt());
    struct Case {
        const char* what;
        Fields bytes;
        std::string label;
    };
    const Case cases[] = {
        {"bone as a reference to the first", skinData(oref(false, 7), indices), "SkinData::mBones[]"},
        {"bone as a null record", skinData(nullRecord(false, f), indices), "SkinData::mBones[]"},
        {"bone indices as a null record", skinData(secondBone, nullRecord(false, f)), "SkinData::mBoneIndices"},
    };
    // The well-formed record reads, so each failure is the slot's.
    EXPECT_NE(readTop(skinData(secondBone, indices), f).get(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // With a null object the reader creates the skin data itself. If the read succeeded, the
        // result would be an empty string and the size check below would stop the test.
        const std::string failure = readIntoFailure(c.bytes, f, nullptr);
        const std::string start = "norvo::stream::IOException: Error deserializing object [SkinData@";
        ASSERT_GE(failure.size(), start.size()) << failure;
        EXPECT_EQ(failure.substr(0, start.size()), start);
        EXPECT_EQ(failure.substr(failure.size() - c.label.size()), c.label) << failure;
    }
}

// Each record claims more elements than its remaining bytes can hold. Two things are required: the
// error names the count that was refused, and no large block is requested on the way there.
TEST(SkinRecordTest, CountsTheStreamCannotBackFailBeforeAllocating) {
    const FormatVersion f = core::kFormatVersion1002;
    struct Case {
        const char* what;
        Fields bytes;
        core::Serializable* object;
        std::string owner;
        std::string label;
    };
    SkinPartition::BoneIndexList bones;
    SkinPartition::TriangleIndexList triangles;
    SkinPartitionList list;
    SkinData::BoneData bone;
    Fields hugeBoil(false);
    // At 4 bytes a value, this count asks for nearly 8 GiB while 4 bytes follow.
    hugeBoil.tag("BOIL").i32(0x7FFFFFFF).i32(1);
    Fields hugeTril(false);
    // 0x10000000 values of 4 bytes would be exactly 1 GiB, and the record ends right after the
    // count.
    hugeTril.tag("TRIL").i32(0x10000000);
    Fields negativeTril(false);
    // As a signed 32-bit count these bits are -1. The expected failure is the same as for a count
    // that is too large.
    negativeTril.tag("TRIL").i32(0xFFFFFFFF);
    Fields hugeList(false);
    hugeList.tag("SKPL").i32(0).i32(0x7FFFFFFF);
    Fields hugeBone(false);
    hugeBone.tag("BDAT");
    const TransformFloats identity = identityFloats();
    // The transform and the bound have to be complete, otherwise the read would end before it
    // reaches the vertex count this record is about.
    floats(hugeBone, identity.data(), identity.size());
    const float bound[4] = {0, 0, 0, 0};
    floats(hugeBone, bound, 4);
    hugeBone.i32(0x7FFFFFFF);
    // Two vertices need 16 bytes; 12 follow: refused by the count, not by
    // the second vertex's weight.
    Fields shortBone(false);
    shortBone.tag("BDAT");
    floats(shortBone, identity.data(), identity.size());
    floats(shortBone, bound, 4);
    shortBone.i32(2).i32(0).i32(0).i32(1);
    Fields hugeSkinData(false);
    hugeSkinData.suid(2).objectPart("SkinData", false).i32(0x7FFFFFFF).i32(4).i32(4);
    floats(hugeSkinData, identity.data(), identity.size());
    Fields hugePartitions(false);
    hugePartitions.suid(2).objectPart("SkinData", false).i32(0).i32(4).i32(4);
    floats(hugePartitions, identity.data(), identity.size());
    // With a bone count of 0 the attribute follows the transform at once. It must be valid so that
    // the partition list count is what fails.
    hugePartitions.add(vattRecord(false, f, 4, boneIndexVatt())).i32(0x7FFFFFFF);
    Fields hugeFrames(false);
    hugeFrames.suid(2).objectPart("BoneFrames", false).i32(0x7FFFFFFF);
    const std::string io = "norvo::stream::IOException: Error deserializing object [";
    Case cases[] = {
        {"BOIL size", plainRecord(false, f, "BoneIndexList", hugeBoil), &bones, "BoneIndexList@", "size"},
        {"TRIL size", plainRecord(false, f, "TriangleIndexList", hugeTril), &triangles, "TriangleIndexList@", "size"},
        {"TRIL negative", plainRecord(false, f, "TriangleIndexList", negativeTril), &triangles, "TriangleIndexList@",
         "size"},
        {"SKPL size", plainRecord(false, f, "SkinPartitionList", hugeList), &list, "SkinPartitionList@", "size"},
        {"BDAT vertex count", plainRecord(false, f, "BoneData", hugeBone), &bone, "BoneData@", "mVertexCount"},
        {"BDAT vertices beyond the bytes", plainRecord(false, f, "BoneData", shortBone), &bone, "BoneData@",
         "mVertexCount"},
        {"bone count", record(false, f, "SkinData", 2, hugeSkinData), nullptr, "SkinData@", "SkinData::mBoneCount"},
        {"partition lists", record(false, f, "SkinData", 2, hugePartitions), nullptr, "SkinData@",
         "SkinData::mPartitions::size"},
        {"bone frames", record(false, f, "BoneFrames", 2, hugeFrames), nullptr, "BoneFrames@",
         "[no extented info available]"},
    };
    for (Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The mark is reset for each case, after all records have been built, so the limit below
        // applies to the read and not to the setup or to an earlier case.
        resetLargestAllocation();
        const std::string failure = readIntoFailure(c.bytes, f, c.object);
        // 64 KiB leaves room for the small allocations of a normal read, yet is far below the
        // smallest block a huge count here would need. The short bone record asks for a mere 16
        // bytes, so for that case the label is the real check.
        EXPECT_LT(largestAllocation(), 64u * 1024u);
        const std::string start = io + c.owner;
        ASSERT_GE(failure.size(), start.size()) << failure;
        EXPECT_EQ(failure.substr(0, start.size()), start);
        // The label closes the message. Comparing the end tells a refused count apart from a later
        // failure in the same object, such as a vertex that runs out of bytes.
        EXPECT_EQ(failure.substr(failure.size() - c.label.size()), c.label) << failure;
    }
}

} // namespace
} // namespace norvo::test
