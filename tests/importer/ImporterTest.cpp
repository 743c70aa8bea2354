// norvo-import on models of Debian's assimp-testmodels package: the counts it
// reports against the library's own scene, the file read back and written
// again byte for byte, drawn by norvo-view; every broken model refused with
// a message; the child process that survives the library ending its own.

#include "importer/ChildProcess.h"
#include "importer/Importer.h"
#include "object/FileStream.h"
#include "object/Serializer.h"
#include "os/Images.h"
#include "importer/TextureFiles.h"
#include "model/Mesh.h"
#include "scene/Camera.h"
#include "scene/FX.h"
#include "scene/Node.h"

#include <assimp/Importer.hpp>
#include <assimp/scene.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <csignal>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using norvo::importer::ImportOptions;

// The folder comes from a macro set by the build. SetUp() skips the fixture's tests when it is not
// a directory.
const fs::path kModels = NORVO_ASSIMP_MODELS;

// A DISPLAY that is set but empty counts as missing too. Tests ask this before they start the
// viewer, so the import checks still run on a machine with no screen.
bool displayMissing() {
    const char* display = std::getenv("DISPLAY");
    return display == nullptr || *display == '\0';
}

struct Counts {
    long nodes = 0, meshes = 0, triangles = 0, materials = 0, textures = 0, cameras = 0, lights = 0, bones = 0;
    // The defaulted comparison covers all the fields, so one EXPECT_EQ checks the whole report; a
    // field added later joins in without further code.
    bool operator==(const Counts&) const = default;
};

// The test library picks this up to print both sides of a failed comparison. It must stay in the
// namespace of Counts to be found.
std::ostream& operator<<(std::ostream& out, const Counts& c) {
    return out << "nodes " << c.nodes << " meshes " << c.meshes << " triangles " << c.triangles << " materials "
               << c.materials << " textures " << c.textures << " cameras " << c.cameras << " lights " << c.lights
               << " bones " << c.bones;
}

// A null node counts as 0, and the loop condition tests it again so that it is not dereferenced. A
// root with two leaf children gives 1 + 1 + 1 = 3.
long countNodes(const aiNode* node) {
    long count = node != nullptr ? 1 : 0;
    for (unsigned i = 0; node != nullptr && i < node->mNumChildren; ++i) {
        count += countNodes(node->mChildren[i]);
    }
    return count;
}

// What the library's scene holds, loaded with the importer's steps.
Counts libraryCounts(const fs::path& model, long textures) {
    Assimp::Importer library;
    // The scene belongs to the local library object and dies with it, so plain numbers are
    // returned and no pointers into it. The flags are the importer's own, because post-processing
    // steps can change the number of meshes and faces.
    const aiScene* scene = library.ReadFile(model.string(), norvo::importer::importFlags(ImportOptions{}));
    EXPECT_NE(scene, nullptr) << library.GetErrorString();
    Counts counts;
    // The failure above is not fatal, so zero counts go back and the caller's comparison fails as
    // well instead of a null scene being read.
    if (scene == nullptr) {
        return counts;
    }
    counts.nodes = countNodes(scene->mRootNode);
    std::set<unsigned> materials;
    for (unsigned m = 0; m < scene->mNumMeshes; ++m) {
        const aiMesh& mesh = *scene->mMeshes[m];
        long triangles = 0;
        for (unsigned f = 0; f < mesh.mNumFaces; ++f) {
            // Points and lines have fewer than three indices and do not count. A mesh with 10
            // triangles and 2 lines adds 10.
            triangles += mesh.mFaces[f].mNumIndices == 3 ? 1 : 0;
        }
        // A mesh without a triangle is left out altogether: neither its bones nor its material
        // count. The set makes a material shared by several meshes count once.
        if (triangles > 0) {
            ++counts.meshes;
            counts.triangles += triangles;
            counts.bones += mesh.mNumBones;
            materials.insert(mesh.mMaterialIndex);
        }
    }
    counts.materials = static_cast<long>(materials.size());
    counts.cameras = scene->mNumCameras;
    for (unsigned l = 0; l < scene->mNumLights; ++l) {
        const aiLightSourceType type = scene->mLights[l]->mType;
        // Light types other than these three, such as ambient and area lights, are not expected in
        // the output. The condition adds 0 or 1.
        counts.lights += (type == aiLightSource_DIRECTIONAL || type == aiLightSource_POINT || type == aiLightSource_SPOT);
    }
    // Textures are the importer's own work (decoded and written): the table gives them.
    counts.textures = textures;
    return counts;
}

long reported(const std::string& text, const std::string& what) {
    std::smatch match;
    // Matches a line such as "  nodes: 12" and gives 12. The leading newline and two spaces tie
    // the word to the start of a line. The word goes into the pattern unescaped, so it must hold
    // no special characters.
    if (!std::regex_search(text, match, std::regex("\n  " + what + ": ([0-9]+)"))) {
        ADD_FAILURE() << "no '" << what << "' in the report:\n" << text;
        // No real count is negative, so -1 also fails the comparison that follows.
        return -1;
    }
    return std::stol(match[1]);
}

Counts reportedCounts(const std::string& text) {
    // The values fill the fields by position, so this order must follow the declaration of Counts;
    // a swap would compare, say, cameras with lights.
    return {reported(text, "nodes"),    reported(text, "meshes"),  reported(text, "triangles"),
            reported(text, "materials"), reported(text, "textures"), reported(text, "cameras"),
            reported(text, "lights"),   reported(text, "bones")};
}

std::vector<std::uint8_t> bytesOf(const fs::path& path) {
    std::error_code error;
    const auto size = fs::file_size(path, error);
    // A file whose size cannot be read gives an empty vector instead of an exception.
    std::vector<std::uint8_t> bytes(error ? 0 : static_cast<std::size_t>(size));
    std::ifstream file(path, std::ios::binary);
    file.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    return bytes;
}

// Runs the program with its output into the file; its exit status, or -1.
int runProgram(const std::vector<std::string>& args, const fs::path& output) {
    std::vector<char*> argv;
    for (const std::string& arg : args) {
        // The pointers borrow the strings in args, which outlive the spawned call. The cast is
        // needed because posix_spawn takes non-const pointers.
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    // The argument list must end with a null pointer; without it the spawn would read past the
    // vector.
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Descriptor 1 alone is redirected, so the program's error text still shows in the test log.
    // O_TRUNC drops the text of an earlier run from the same file.
    posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    // posix_spawn does not search PATH, so the first argument has to be a path to the program.
    const int spawned = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    int status = 0;
    // The order matters: pid is valid after a successful spawn, and status after a successful
    // wait. A program ended by a signal did not exit and gives -1, which no exit status can equal.
    if (spawned != 0 || waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) {
        return -1;
    }
    return WEXITSTATUS(status);
}

using Picture = norvo::os::Image;

Picture readPicture(const fs::path& path) {
    Picture image;
    std::string reason;
    // A failed read marks the test as failed but still returns, with whatever the image then
    // holds, so callers check the sizes or extents they rely on.
    EXPECT_TRUE(norvo::os::Images::instance().readPng(path.string(), image, reason)) << reason;
    return image;
}

// The first and last column of row y that is not the black background, or
// {-1, -1} for an empty row.
std::pair<int, int> rowExtent(const Picture& image, int y) {
    int first = -1, last = -1;
    for (int x = 0; x < image.mWidth; ++x) {
        // The offset steps over y whole rows and then x pixels of mChannels bytes. The test below
        // reads three bytes from there, so the picture needs at least three channels.
        const std::size_t at = static_cast<std::size_t>(y) * image.rowSize() +
                               static_cast<std::size_t>(x) * static_cast<std::size_t>(image.mChannels);
        if (image.mPixels[at] != 0 || image.mPixels[at + 1] != 0 || image.mPixels[at + 2] != 0) {
            // The first lit column is kept and the last is overwritten as the scan goes on. Lit
            // columns 3, 4 and 9 give {3, 9}, so gaps inside the row do not show.
            first = first < 0 ? x : first;
            last = x;
        }
    }
    return {first, last};
}

// Depth first, a node before its children, and the first match wins. Children that are not nodes
// are passed over. The pointer returned is not an owning one: the caller must keep the root alive
// while using it.
norvo::scene::Node* findNode(norvo::scene::Node& node, const std::string& name) {
    if (node.getName() == name) {
        return &node;
    }
    for (const auto& child : node.getChildren()) {
        if (norvo::scene::Node* below = child->asNode()) {
            if (norvo::scene::Node* found = findNode(*below, name)) {
                return found;
            }
        }
    }
    return nullptr;
}

::core::SmartPtr<norvo::scene::Node> readScene(const fs::path& path) {
    const ::core::SmartPtr<norvo::core::Serializer> reader = norvo::core::Serializer::withRegisteredFactories();
    norvo::stream::FileStream file(path, norvo::stream::FileStream::Mode::READ);
    // The cast gives null when the stream's object is not a node, so callers test the result
    // before use.
    return ::core::SmartPtr<norvo::scene::Node>(
        dynamic_cast<norvo::scene::Node*>(norvo::core::readObject(*reader, norvo::core::kAnyType, nullptr, file)));
}

// Returns void because ASSERT_TRUE leaves the function with a bare return.
void writeScene(const norvo::scene::Node& root, const fs::path& path) {
    const ::core::SmartPtr<norvo::core::Serializer> writer = norvo::core::Serializer::withRegisteredFactories();
    norvo::stream::FileStream file(path, norvo::stream::FileStream::Mode::WRITE);
    norvo::core::writeObject(*writer, &root, file, true);
    ASSERT_TRUE(file.flush());
}

class ImporterTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!fs::is_directory(kModels)) {
            // A skip here keeps the test body from running, but TearDown() still runs, with work
            // still empty.
            GTEST_SKIP() << "no models in " << kModels << " (apt-get install assimp-testmodels)";
        }
        // The process id keeps test programs running side by side apart. Tests within one process
        // share the name, which works because TearDown() removes the folder after each.
        work = fs::temp_directory_path() / ("norvo-import-test-" + std::to_string(::getpid()));
        fs::create_directories(work);
    }
    void TearDown() override {
        std::error_code ignored;
        // The error code form does not throw on a file system error, so a failed cleanup does not
        // turn into a test failure.
        fs::remove_all(work, ignored);
    }

    // Runs the importer inside the test process with its texts caught in strings. Each call
    // replaces out and err, so they must be checked before the next run.
    int run(std::vector<std::string> args) {
        std::ostringstream outStream, errStream;
        const int status = norvo::importer::runImport(args, outStream, errStream);
        out = outStream.str();
        err = errStream.str();
        return status;
    }

    fs::path work;
    std::string out;
    std::string err;
};

// The path is relative to kModels. The texture count is what the importer should report and, where
// it is above zero, what the viewer should resolve.
struct Model {
    const char* path;
    long textures;
};

// Textured, with cameras, lights, a hierarchy and a skin among them.
const Model kModelTable[] = {
    {"glTF2/BoxTextured-glTF-Binary/BoxTextured.glb", 1}, // embedded PNG
    {"glTF2/cameras/Cameras.gltf", 0}, // two cameras, no light
    {"glTF2/simple_skin/simple_skin.gltf", 0},            // a skin of two bones
    {"OBJ/spider.obj", 4},                                // MTL, JPEG textures, 19 groups
    {"Collada/duck.dae", 1},                              // camera, light, texture
    {"FBX/cubes_with_names.fbx", 0},                      // a hierarchy of named nodes
    {"FBX/spider.fbx", 0},                                // camera and light
    {"3DS/fels.3ds", 0},
    {"PLY/cube.ply", 0},
};

// Each model passes through import, count comparison, read back and rewrite, the stream tool and,
// with a display, the viewer. The later steps work on the file written by the first, so a failed
// import ends the test.
TEST_F(ImporterTest, ModelsImportWithTheLibrarysCountsReadBackWriteBackIdenticalAndDraw) {
    for (const Model& model : kModelTable) {
        SCOPED_TRACE(model.path);
        const fs::path source = kModels / model.path;
        const fs::path output = work / "model.norvo";
        ASSERT_EQ(run({source.string(), output.string(), "--fit-camera"}), 0) << err;
        Counts expected = libraryCounts(source, model.textures);
        Counts got = reportedCounts(out);
        // A camera and light added to frame a model without its own.
        expected.cameras += expected.cameras == 0 ? 1 : 0;
        // Cameras.gltf, for example, keeps its two cameras and goes from no light to one.
        expected.lights += expected.lights == 0 ? 1 : 0;
        EXPECT_EQ(got, expected);

        // Read back with the engine's classes and written again: the same bytes.
        const ::core::SmartPtr<norvo::core::Serializer> reader = norvo::core::Serializer::withRegisteredFactories();
        ::core::SmartPtr<norvo::core::Object> root;
        {
            // The braces close the stream before the file is read again by other means below.
            norvo::stream::FileStream file(output, norvo::stream::FileStream::Mode::READ);
            root = dynamic_cast<norvo::core::Object*>(
                norvo::core::readObject(*reader, norvo::core::kAnyType, nullptr, file));
            // Nothing may be left over: the one root object has to account for the whole file.
            EXPECT_EQ(file.available(), 0);
        }
        const auto* node = dynamic_cast<const norvo::scene::Node*>(root.get());
        ASSERT_NE(node, nullptr);
        EXPECT_EQ(node->getName(), "model");
        const fs::path copy = work / "copy.norvo";
        {
            const ::core::SmartPtr<norvo::core::Serializer> writer = norvo::core::Serializer::withRegisteredFactories();
            norvo::stream::FileStream file(copy, norvo::stream::FileStream::Mode::WRITE);
            norvo::core::writeObject(*writer, root.get(), file, true);
            ASSERT_TRUE(file.flush());
        }
        // Equal bytes show that no field is lost on reading or changed on writing, including those
        // this test does not look at by name.
        EXPECT_EQ(bytesOf(copy), bytesOf(output));
        // Removed so that the copy found by the next step can come from the stream tool alone.
        fs::remove(copy);
        // And as a user checks it: norvo-stream check and copy.
        const fs::path streamText = work / "stream.txt";
        EXPECT_EQ(runProgram({NORVO_STREAM_PROGRAM, "check", output.string()}, streamText), 0);
        EXPECT_EQ(runProgram({NORVO_STREAM_PROGRAM, "copy", output.string(), copy.string()}, streamText), 0);
        const std::vector<std::uint8_t> copyReport = bytesOf(streamText);
        // runProgram() hands back an exit status and no text, so the tool's words are fetched from
        // the file its output went to.
        EXPECT_NE(std::string(copyReport.begin(), copyReport.end()).find("identical to the input"), std::string::npos)
            << std::string(copyReport.begin(), copyReport.end());
        fs::remove(copy);

        // Without a display the drawing and the clean-up at the end of the loop are passed over;
        // the next model then writes to the same output path.
        if (displayMissing()) {
            continue;
        }
        const fs::path picture = work / "model.png";
        // The program itself, as a user runs it (argument vector, no shell).
        const fs::path viewOutput = work / "view.txt";
        // The textures are looked up in the work folder, where the import put them next to the
        // scene file.
        const std::vector<std::string> viewArgs{NORVO_VIEW_PROGRAM, output.string(), "--out", picture.string(),
                                                "--size", "160x120", "--textures", work.string()};
        ASSERT_EQ(runProgram(viewArgs, viewOutput), 0);
        const std::vector<std::uint8_t> viewBytes = bytesOf(viewOutput);
        const std::string viewText(viewBytes.begin(), viewBytes.end());
        std::ostringstream viewOut;
        viewOut << viewText;
        if (model.textures > 0) {
            // A missing texture would still give a picture, so the viewer's own tally is checked
            // besides the pixels.
            EXPECT_NE(viewOut.str().find("Textures: " + std::to_string(model.textures) + " resolved, 0 unresolved"),
                      std::string::npos)
                << viewOut.str();
        }
        norvo::os::Image image;
        std::string reason;
        ASSERT_TRUE(norvo::os::Images::instance().readPng(picture.string(), image, reason)) << reason;
        // The background (black) where nothing is, the model where it is:
        // each covers a part of the picture.
        long background = 0;
        // Steps pixel by pixel; the bound on at + 2 keeps the three reads inside the buffer.
        for (std::size_t at = 0; at + 2 < image.mPixels.size(); at += static_cast<std::size_t>(image.mChannels)) {
            background += image.mPixels[at] == 0 && image.mPixels[at + 1] == 0 && image.mPixels[at + 2] == 0;
        }
        const long pixels = static_cast<long>(image.mWidth) * image.mHeight;
        // At 160x120 there are 19200 pixels: more than 192 must be black, and the next check wants
        // fewer than 19150 black, which leaves at least 51 for the model.
        EXPECT_GT(background, pixels / 100) << "no background";
        EXPECT_LT(background, pixels - 50) << "no model";
        // NORVO_IMPORT_PICTURES=DIR keeps the pictures for a look.
        if (const char* keep = std::getenv("NORVO_IMPORT_PICTURES")) {
            std::string name = model.path;
            // A slash would name a subfolder. "OBJ/spider.obj" becomes "OBJ_spider.obj.png", which
            // also keeps it apart from the spider under FBX.
            std::replace(name.begin(), name.end(), '/', '_');
            fs::copy_file(picture, fs::path(keep) / (name + ".png"), fs::copy_options::overwrite_existing);
        }
        // Emptied between models, so a texture left by one model cannot be resolved for the next.
        for (const auto& entry : fs::directory_iterator(work)) {
            fs::remove(entry.path());
        }
    }
}

// The importer's verdict on each file is set against that of the library run alone, so the test
// tells a refusal by the library from one made by the importer.
TEST_F(ImporterTest, EveryBrokenModelIsRefusedWithTheLibrarysMessageAndNoOutput) {
    int files = 0;
    for (const auto& entry : fs::directory_iterator(kModels / "invalid")) {
        SCOPED_TRACE(entry.path().string());
        ++files;
        const fs::path output = work / "broken.norvo";
        const int status = run({entry.path().string(), output.string()});
        // What the library itself makes of it, in a process of its own in
        // case it ends that process.
        const norvo::importer::ChildResult library =
            norvo::importer::runInChild([&](std::ostream&, std::ostream&) {
                Assimp::Importer importer;
                // Same flags as the import, so both meet the same post-processing. The status 0 or
                // 2 carries the answer out of the child, since its memory is not shared with the
                // test.
                return importer.ReadFile(entry.path().string(), norvo::importer::importFlags(ImportOptions{})) !=
                               nullptr
                           ? 0
                           : 2;
            });
        // A child that was killed has no meaningful status, so mExited is tested first and a crash
        // counts as not readable.
        const bool libraryReads = library.mExited && library.mStatus == 0;
        // One file of the folder is expected to be readable. If the installed library reads
        // another one, or stops reading this one, the test says so here.
        EXPECT_EQ(libraryReads, entry.path().filename() == "malformed2.obj");
        if (libraryReads) {
            // The library reads this one.
            EXPECT_EQ(status, 0) << err;
            EXPECT_EQ(reported(out, "triangles"), 10);
            // The next file uses the same output path and may have to show that nothing was
            // written there.
            fs::remove(output);
            continue;
        }
        EXPECT_EQ(status, 2);
        // rfind() with position 0 can match only at the start, so this is a test for the prefix.
        EXPECT_EQ(err.rfind("norvo-import: cannot read '" + entry.path().string() + "': ", 0), 0u) << err;
        // The fixed text around the path is 27 characters before it and 3 after, 30 together. A
        // longer message has something after the colon.
        EXPECT_GT(err.size(), entry.path().string().size() + 30) << "no reason given: " << err;
        EXPECT_FALSE(fs::exists(output));
    }
    // Guards against an empty or partly installed folder, with which the loop above would pass
    // after checking little or nothing.
    EXPECT_EQ(files, 15);
}

// Exit status 2 stands for work that failed and 1 for arguments that were refused, a difference
// scripts can act on.
TEST_F(ImporterTest, AFailedWriteLeavesNoFileAndUsageErrorsExitOne) {
    const fs::path model = kModels / "PLY" / "cube.ply";
    EXPECT_EQ(run({model.string(), (work / "no-such-folder" / "out.norvo").string()}), 2);
    EXPECT_NE(err.find("norvo-import: cannot write"), std::string::npos) << err;
    // Neither an output file nor the missing folder may have been created.
    EXPECT_TRUE(fs::is_empty(work));

    // One path alone: the output is missing.
    EXPECT_EQ(run({model.string()}), 1);
    EXPECT_NE(err.find("usage: norvo-import"), std::string::npos);
    EXPECT_EQ(run({model.string(), "out.norvo", "--scale", "-1"}), 1);
    EXPECT_EQ(run({model.string(), "out.norvo", "--up", "w"}), 1);
    // The model is never written over.
    const fs::path model2 = work / "cube.ply";
    // A copy in the work folder is used, so a mistake here cannot damage the installed model.
    fs::copy_file(model, model2);
    const std::vector<std::uint8_t> before = bytesOf(model2);
    // The extra "." makes the two paths differ as text while naming one file, so comparing the
    // strings alone would not catch it.
    EXPECT_EQ(run({model2.string(), (work / "." / "cube.ply").string()}), 1);
    EXPECT_NE(err.find("the output file is the model"), std::string::npos) << err;
    EXPECT_EQ(bytesOf(model2), before);
    // Asking for help is not an error: it exits 0 and the text goes to the normal output, not to
    // err.
    EXPECT_EQ(run({"--help"}), 0);
    EXPECT_NE(out.find("--fit-camera"), std::string::npos);
}

TEST(ChildProcessTest, AChildThatAbortsIsReportedAndOneThatReturnsPassesItsStatusAndTexts) {
    // The return type is spelled out because the body has no return statement, from which void
    // would be deduced.
    const norvo::importer::ChildResult died = norvo::importer::runInChild([](std::ostream&, std::ostream&) -> int {
        // Puts back the default action in the child, so that a handler inherited from the test
        // process cannot change how it ends.
        std::signal(SIGABRT, SIG_DFL);
        std::abort();
    });
    EXPECT_FALSE(died.mExited);
    // SIGABRT is signal 6 on Linux.
    EXPECT_NE(died.mFailure.find("signal 6"), std::string::npos) << died.mFailure;

    const norvo::importer::ChildResult returned =
        norvo::importer::runInChild([](std::ostream& out, std::ostream& err) {
            out << "written";
            err << "warned";
            return 2;
        });
    // A status other than 0 still counts as a normal exit; mExited is false for a child that was
    // killed. Both texts were written in the child and had to be carried back to this process.
    EXPECT_TRUE(returned.mExited);
    EXPECT_EQ(returned.mStatus, 2);
    EXPECT_EQ(returned.mOut, "written");
    EXPECT_EQ(returned.mErr, "warned");
}

} // namespace

namespace {

// The glTF skin: a strip of two bones, nodes[1] at its foot and nodes[2]
// half-way up. Moving a bone moves the part of the strip that follows it.
TEST_F(ImporterTest, AnImportedSkinFollowsItsBonesWhenDrawn) {
    if (displayMissing()) {
        GTEST_SKIP() << "no display";
    }
    const fs::path imported = work / "skin.norvo";
    ASSERT_EQ(run({(kModels / "glTF2/simple_skin/simple_skin.gltf").string(), imported.string(), "--fit-camera"}), 0)
        << err;
    // The picture takes the scene file's stem as its name, so the drawings of different scenes do
    // not overwrite each other.
    const auto draw = [&](const fs::path& scene) {
        const fs::path picture = work / (scene.stem().string() + ".png");
        EXPECT_EQ(runProgram({NORVO_VIEW_PROGRAM, scene.string(), "--out", picture.string(), "--size", "160x120"},
                             work / "view.txt"),
                  0);
        return readPicture(picture);
    };
    // Reads the imported file afresh at each call, so the moves do not add up: the second picture
    // shows its own bone moved and not the first one too.
    const auto moved = [&](const char* bone, float x) {
        ::core::SmartPtr<norvo::scene::Node> root = readScene(imported);
        EXPECT_TRUE(root);
        norvo::scene::Node* node = root ? findNode(*root, bone) : nullptr;
        EXPECT_NE(node, nullptr) << bone;
        const fs::path path = work / (std::string("moved-") + bone + ".norvo");
        if (node != nullptr) {
            norvo::scene::Transform local = node->getLocalTransform();
            // Vectors are rows here, so row 3 holds the translation and its element 0 is x.
            local.mMatrix[3][0] += x;
            node->setLocalTransform(local);
            writeScene(*root, path);
        }
        return path;
    };
    // The same mesh without its skin, moved as the skin's rest pose moves it:
    // the file's inverse bind matrices translate by (-0.5, -1, 0) and the
    // foot bone stands at (0, 1, 0), so at rest the skin draws the mesh
    // 0.5 to the left of where its positions are.
    const fs::path unskinned = work / "unskinned.norvo";
    {
        ::core::SmartPtr<norvo::scene::Node> root = readScene(imported);
        ASSERT_TRUE(root);
        norvo::scene::Node* holder = findNode(*root, "nodes[0]");
        ASSERT_NE(holder, nullptr);
        norvo::scene::Mesh* mesh = nullptr;
        for (const auto& child : holder->getChildren()) {
            // Keeps the first child that is a mesh; for other children the cast gives null and the
            // search goes on.
            mesh = mesh != nullptr ? mesh : dynamic_cast<norvo::scene::Mesh*>(child.get());
        }
        ASSERT_NE(mesh, nullptr);
        ASSERT_NE(mesh->getSkin(), nullptr);
        // Both the skin and the mesh data's skinned mark have to go, so that the mesh is drawn
        // from its plain positions.
        mesh->setSkin(nullptr);
        mesh->getMeshData()->setSkinned(false);
        // The sum of the two translations named above: (-0.5, -1, 0) + (0, 1, 0) = (-0.5, 0, 0).
        mesh->setLocalTransform(norvo::scene::makeTranslation(-0.5f, 0.0f, 0.0f));
        writeScene(*root, unskinned);
    }
    const Picture rest = draw(imported);
    const Picture still = draw(unskinned);
    // Equal sizes are needed before the rows of one picture are used to index the other.
    ASSERT_EQ(rest.mPixels.size(), still.mPixels.size());
    for (int y = 0; y < rest.mHeight; ++y) {
        // The outlines are compared row by row, not the colours, so a shading difference between
        // the skinned and the plain mesh does not fail the test.
        EXPECT_EQ(rowExtent(rest, y), rowExtent(still, y)) << "row " << y;
    }
    const Picture whole = draw(moved("nodes[1]", 0.25f));
    const Picture upper = draw(moved("nodes[2]", 0.25f));

    // Rows through the foot of the strip and through its top.
    int foot = -1, top = -1;
    for (int y = 0; y < rest.mHeight; ++y) {
        if (rowExtent(rest, y).first >= 0) {
            // Row 0 is the top of the picture: top keeps the first row with something in it, and
            // foot ends as the last.
            top = top < 0 ? y : top;
            foot = y;
        }
    }
    ASSERT_GE(top, 0) << "nothing drawn";
    // Two rows inwards from either end, away from the outline's edge. Lit rows 20 to 99 would give
    // top 22 and foot 97.
    foot -= 2;
    top += 2;
    ASSERT_LT(top, foot);
    const auto [restFootLeft, restFootRight] = rowExtent(rest, foot);
    const auto [restTopLeft, restTopRight] = rowExtent(rest, top);
    // The foot bone moves it all to the right; the middle bone only the top.
    EXPECT_GT(rowExtent(whole, foot).first, restFootLeft + 3);
    EXPECT_GT(rowExtent(whole, top).first, restTopLeft + 3);
    // The foot row has to stay exactly as it was: it must not follow the middle bone at all.
    EXPECT_EQ(rowExtent(upper, foot), std::make_pair(restFootLeft, restFootRight));
    EXPECT_GT(rowExtent(upper, top).first, restTopLeft + 3);
    // The right edge is checked as well as the left, so the top has moved as a whole and has not
    // just become narrower.
    EXPECT_GT(rowExtent(upper, top).second, restTopRight + 3);
}

} // namespace

namespace {

// The glTF cameras sit at (0.5, 0.5, 3) looking along -z with +y up: the
// engine's camera looks along its +z, so its z row is (0, 0, -1), its y row
// (0, 1, 0) and its x row, to the left of the picture, (-1, 0, 0).
TEST_F(ImporterTest, CamerasAndLightsGetTheEnginesAxesAndLightsTheirColourEntry) {
    const fs::path cameras = work / "cameras.norvo";
    ASSERT_EQ(run({(kModels / "glTF2/cameras/Cameras.gltf").string(), cameras.string()}), 0) << err;
    ::core::SmartPtr<norvo::scene::Node> root = readScene(cameras);
    ASSERT_TRUE(root);
    // The world transforms checked below are worked out from the local ones by this update.
    root->update(0.0f, false);
    norvo::scene::Node* holder = findNode(*root, "nodes[1]");
    ASSERT_NE(holder, nullptr);
    // The camera is expected as the single child of the node that held it in the model, which is
    // why index 0 is used next.
    ASSERT_EQ(holder->getChildren().size(), 1u);
    const auto* camera = dynamic_cast<const norvo::scene::Camera*>(holder->getChildren()[0].get());
    ASSERT_NE(camera, nullptr);
    const auto& m = camera->getWorldTransform().mMatrix;
    const auto row = [&](int r) { return std::vector<float>{m[r][0], m[r][1], m[r][2]}; };
    // Exact comparison works because 0, 1 and -1 are exact as floats, and a -0 compares equal to
    // 0.
    EXPECT_EQ(row(0), (std::vector<float>{-1, 0, 0}));
    EXPECT_EQ(row(1), (std::vector<float>{0, 1, 0}));
    EXPECT_EQ(row(2), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(row(3), (std::vector<float>{0.5f, 0.5f, 3.0f}));
    // yfov 0.7 radians at aspect 1: 40.107 degrees.
    EXPECT_NEAR(camera->getFieldOfView(), 40.107f, 0.001f);
    EXPECT_EQ(camera->getAspect(), 1.0f);
    EXPECT_EQ(camera->getNear(), 0.01f);
    EXPECT_EQ(camera->getFar(), 100.0f);

    // The duck's light: white in the file, the colour entry says so.
    const fs::path duck = work / "duck.norvo";
    // Imported without --fit-camera, so no light is added and the single one expected below is the
    // model's own.
    ASSERT_EQ(run({(kModels / "Collada/duck.dae").string(), duck.string()}), 0) << err;
    // Assigning root lets go of the camera scene, so holder, camera and m from above must not be
    // used past this point.
    root = readScene(duck);
    ASSERT_TRUE(root);
    std::vector<const norvo::scene::FX*> lights;
    // A list of frames still to visit takes the place of recursion. Lights are leaves found by
    // type, and children are added for the frames that are nodes.
    std::vector<const norvo::scene::Frame*> pending{root.get()};
    while (!pending.empty()) {
        const norvo::scene::Frame* frame = pending.back();
        pending.pop_back();
        if (const auto* fx = dynamic_cast<const norvo::scene::FX*>(frame)) {
            lights.push_back(fx);
        }
        if (const norvo::scene::Node* node = frame->asNode()) {
            for (const auto& child : node->getChildren()) {
                pending.push_back(child.get());
            }
        }
    }
    ASSERT_EQ(lights.size(), 1u);
    ASSERT_NE(lights[0]->peekExtraData(), nullptr);
    const norvo::core::ExtraDataEntry* entry = lights[0]->peekExtraData()->findEntry(&norvo::scene::FX::sType);
    ASSERT_NE(entry, nullptr);
    // The colour and intensity are carried in the entry's name: red, green, blue, then intensity,
    // here 1 for each.
    EXPECT_EQ(entry->getName(), "light.colour 1 1 1 1");
    EXPECT_TRUE(lights[0]->isTarget(*root));
}

TEST(TextureNameTest, NamesKeepToWhatThePngResolverAccepts) {
    // Letters, digits and underscores stay, and the other characters shown each turn into one
    // underscore, so "../../" becomes six of them. No separator or dot is left to lead out of the
    // texture folder, and an empty name gets a default.
    const std::pair<const char*, const char*> cases[] = {
        {"wal67ar_small", "wal67ar_small"}, {"../../etc/passwd", "______etc_passwd"},
        {"C:\\tex\\a b", "C__tex_a_b"}, {"", "texture"}, {"/abs", "_abs"}, {"x.y", "x_y"},
    };
    for (const auto& [in, out] : cases) {
        EXPECT_EQ(norvo::importer::TextureFiles::safeName(in), out) << in;
    }
}

} // namespace

namespace {

// --scale and --up go into the root's transform: rows are the images of
// the model's axes (row vectors), so z up makes +z the engine's +y.
TEST_F(ImporterTest, ScaleAndUpAxisGoIntoTheRootTransform) {
    struct Case {
        std::vector<std::string> options;
        // Row r is where the model's axis r ends up, times the scale.
        float rows[3][3];
    };
    // With --up x and scale 0.5, a model point (2, 0, 0) is 2 * (0, 0.5, 0) = (0, 1, 0) in the
    // engine. The other axes turn along with the up axis, as y to -z in the z case, so the model
    // is rotated and not mirrored.
    const Case cases[] = {
        {{}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{"--scale", "2"}, {{2, 0, 0}, {0, 2, 0}, {0, 0, 2}}},
        {{"--up", "z"}, {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}},
        {{"--up", "x", "--scale", "0.5"}, {{0, 0.5f, 0}, {-0.5f, 0, 0}, {0, 0, 0.5f}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.options));
        const fs::path output = work / "scaled.norvo";
        std::vector<std::string> args{(kModels / "PLY/cube.ply").string(), output.string()};
        args.insert(args.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(run(args), 0) << err;
        ::core::SmartPtr<norvo::scene::Node> root = readScene(output);
        ASSERT_TRUE(root);
        const auto& m = root->getLocalTransform().mMatrix;
        for (int r = 0; r < 3; ++r) {
            EXPECT_EQ((std::vector<float>{m[r][0], m[r][1], m[r][2]}),
                      (std::vector<float>{c.rows[r][0], c.rows[r][1], c.rows[r][2]}))
                << "row " << r;
        }
        // The translation row stays zero: these options turn and scale about the origin without
        // moving the model.
        EXPECT_EQ((std::vector<float>{m[3][0], m[3][1], m[3][2]}), (std::vector<float>{0, 0, 0}));
    }
}

} // namespace
