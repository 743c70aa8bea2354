// The light colour entry: written by the importer's FX helper, kept through a
// stream, and applied by the lighting manager on the recording OpenGL.

#include "object/FileStream.h"
#include "object/Serializer.h"
#include "renderer/FakeDevice.h"
#include "renderer/gl/GLLightingManager.h"
#include "renderer/gl/GLRenderer.h"
#include "scene/FX.h"

#include <gtest/gtest.h>

#include <clocale>
#include <filesystem>
#include <string>
#include <random>
#include <vector>

namespace {

using ::core::SmartPtr;
using norvo::renderer::Renderer;
using norvo::renderer::RendererSettings;
using norvo::renderer::gl::GLRenderer;
using norvo::scene::Effect;
using norvo::scene::FX;
using Floats = std::vector<float>;

TEST(LightColourTest, TheEntrySetsColourAndIntensityAndMalformedOnesAreIgnored) {
    SmartPtr<FX> light(new FX("lamp", Effect::KIND_POINT));
    light->setLightColourEntry(1.0f, 0.5f, 0.25f, 2.0f);
    ASSERT_NE(light->peekExtraData(), nullptr);
    // Entries are filed under FX::sType, and the same key has to be used to count and find them.
    ASSERT_EQ(light->peekExtraData()->countEntries(&FX::sType), 1u);
    EXPECT_EQ(light->peekExtraData()->findEntry(&FX::sType)->getName(), "light.colour 1 0.5 0.25 2");
    // Read back through the parser, so writing and reading of the text are checked against each
    // other.
    const Effect::LightParameters applied = light->getAppliedLightParameters();
    EXPECT_EQ(Floats(applied.mColour, applied.mColour + 3), (Floats{1.0f, 0.5f, 0.25f}));
    EXPECT_EQ(applied.mIntensity, 2.0f);

    // A second call replaces the entry.
    light->setLightColourEntry(0.125f, 1.0f, 1.0f, 3.0f);
    // Still one entry: two of them would leave it open which one the light follows.
    EXPECT_EQ(light->peekExtraData()->countEntries(&FX::sType), 1u);
    EXPECT_EQ(light->getAppliedLightParameters().mIntensity, 3.0f);

    // In order: a number too few, one too many, a word for a number, a double space, a negative
    // value, not a number, and a longer word that merely begins with the right one.
    for (const char* bad : {"light.colour 1 0.5 0.25", "light.colour 1 0.5 0.25 2 7", "light.colour 1 x 0.25 2",
                            "light.colour  1 0.5 0.25 2", "light.colour 1 0.5 -0.25 2", "light.colour 1 nan 1 1",
                            "light.colourful 1 1 1 1"}) {
        SCOPED_TRACE(bad);
        SmartPtr<FX> other(new FX("other", Effect::KIND_POINT));
        // Added directly, because setLightColourEntry() would write well-formed text.
        other->getExtraData().addEntry(&FX::sType, new norvo::core::ExtraDataEntry(bad));
        const Effect::LightParameters kept = other->getAppliedLightParameters();
        // A refused entry leaves white at intensity 1 untouched. If the short first case were
        // applied part way, green would show as 0.5 here.
        EXPECT_EQ(Floats(kept.mColour, kept.mColour + 3), (Floats{1.0f, 1.0f, 1.0f}));
        EXPECT_EQ(kept.mIntensity, 1.0f);
    }
}

TEST(LightColourTest, NumbersRoundTripExactlyWithAPointInAnyLocale) {
    struct Case {
        float value;
        const char* text;
    };
    // The texts are the short decimal forms that read back as the same float: 123456.789f is
    // stored as a nearby value, for which "123456.79" is enough.
    const Case cases[] = {{0.8f, "0.8"}, {0.1f, "0.1"}, {1e-7f, "1e-07"}, {123456.789f, "123456.79"},
                          {16777216.0f, "16777216"}, {0.333333343f, "0.33333334"}};
    // A program that took the user's locale reads "0,5" as a half: the entry
    // must not change with it.
    const char* const previous = std::setlocale(LC_NUMERIC, nullptr);
    // Copied, because the string that setlocale() returns may be overwritten by the calls that
    // follow.
    const std::string saved = previous != nullptr ? previous : "C";
    // setlocale() returns null and changes nothing when the locale is not installed.
    const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
    for (const char* locale : {"C", "de_DE.UTF-8"}) {
        if (std::string(locale) != "C" && !german) {
            continue;
        }
        std::setlocale(LC_NUMERIC, locale);
        for (const Case& c : cases) {
            SmartPtr<FX> light(new FX("lamp", Effect::KIND_POINT));
            light->setLightColourEntry(c.value, 1.0f, 1.0f, 1.0f);
            // Under the German locale, text made by locale-aware formatting would have "0,8" here.
            EXPECT_EQ(light->peekExtraData()->findEntry(&FX::sType)->getName(),
                      std::string("light.colour ") + c.text + " 1 1 1")
                << locale;
            // Compared for equality, not nearness: the text must lose nothing of the float.
            EXPECT_EQ(light->getAppliedLightParameters().mColour[0], c.value) << locale << " " << c.text;
        }
    }
    // The locale belongs to the whole process, so it is put back for the tests that run after this
    // one.
    std::setlocale(LC_NUMERIC, saved.c_str());
    if (!german) {
        // Comes last, so the C locale cases have been checked before the test is marked as
        // skipped.
        GTEST_SKIP() << "de_DE.UTF-8 is not generated (tools/install-deps.sh makes it): only the C locale was tried";
    }
}

TEST(LightColourTest, TheEntrySurvivesAStreamAndTheLightingManagerSendsIt) {
    SmartPtr<FX> written(new FX("lamp", Effect::KIND_DIRECTIONAL));
    written->setLightColourEntry(1.0f, 0.5f, 0.25f, 2.0f);
    const std::filesystem::path path =
        std::filesystem::temp_directory_path() / ("norvo-light-colour-" + std::to_string(std::random_device{}()) + ".norvo");
    {
        // The braces end the stream's life before the same file is opened for reading.
        norvo::stream::FileStream out(path, norvo::stream::FileStream::Mode::WRITE);
        const SmartPtr<norvo::core::Serializer> writer = norvo::core::Serializer::withRegisteredFactories();
        ASSERT_NO_THROW(norvo::core::writeObject(*writer, written.get(), out, true));
        ASSERT_TRUE(out.flush());
    }
    SmartPtr<FX> light;
    {
        norvo::stream::FileStream stream(path, norvo::stream::FileStream::Mode::READ);
        const SmartPtr<norvo::core::Serializer> reader = norvo::core::Serializer::withRegisteredFactories();
        ASSERT_NO_THROW(light = dynamic_cast<FX*>(
                            norvo::core::readObject(*reader, norvo::core::kAnyType, nullptr, stream)));
    }
    // Removed ahead of the null check, so a failure there does not leave the file behind.
    std::filesystem::remove(path);
    ASSERT_NE(light.get(), nullptr);
    light->update(0.0f, false);

    norvo::testing::FakeDevice device;
    // The fake device has to state how many lights it offers before the renderer is created on it.
    device.gl.setLimit(GL_MAX_LIGHTS, 8);
    GLRenderer::create({0, 1}, RendererSettings{}, device.windowing, device.driver);
    // The cast holds because the line above made the shared instance a GLRenderer.
    auto& renderer = static_cast<GLRenderer&>(*Renderer::getInstance());
    FX* list[] = {light.get()};
    renderer.getLightingManager()->setRequestedLights(list, 1);
    renderer.getLightingManager()->update(0xFFFFu);
    // The colour is multiplied by the intensity: (1, 0.5, 0.25) * 2 = (2, 1, 0.5), and the fourth
    // value is 2 as well. The first requested light takes GL_LIGHT0.
    EXPECT_EQ(device.gl.mLights.at({GL_LIGHT0, GL_DIFFUSE}), (Floats{2.0f, 1.0f, 0.5f, 2.0f}));
    EXPECT_EQ(device.gl.mLights.at({GL_LIGHT0, GL_SPECULAR}), (Floats{2.0f, 1.0f, 0.5f, 2.0f}));
    // The renderer is shared by the process but was built on the local device, so it is shut down
    // before that device goes out of scope.
    Renderer::getInstance()->shutdown();
}

} // namespace
