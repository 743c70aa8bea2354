/*
 * Checks the exception classes built on core::Exception: their descriptions, their cause chains,
 * and the three ways to duplicate them, by copy constructor, clone() and raise(). chainOfThree()
 * supplies the nested exception for most of this. The common rule is that a duplicate has cause
 * objects of its own, so either side can be destroyed without harm to the other.
 */
#include "core/Exception.h"
#include "object/IOException.h"
#include "renderer/RenderException.h"
#include "texture/TextureException.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

using core::Exception;

TEST(ExceptionTest, DescriptionIsTypeNameColonMessage) {
    struct Case {
        std::unique_ptr<Exception> exception;
        const char* description;
    };
    Case cases[] = {
        {std::make_unique<core::IllegalStateException>("Bad state %d", 3), "IllegalStateException: Bad state 3"},
        {std::make_unique<core::IllegalArgumentException>("arg %s", "x"), "IllegalArgumentException: arg x"},
        {std::make_unique<core::UnsupportedOperationException>("op"), "UnsupportedOperationException: op"},
        {std::make_unique<Exception>("plain"), "Exception: plain"},
        {std::make_unique<norvo::stream::IOException>("io"), "norvo::stream::IOException: io"},
        {std::make_unique<norvo::texture::TextureException>("tx"), "norvo::texture::TextureException: tx"},
        // The render exception has no type of its own.
        {std::make_unique<norvo::renderer::RenderException>("M"), "Exception: M"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.exception->getDescription(), c.description);
        // None of these has a cause, so the full description adds nothing.
        EXPECT_EQ(c.exception->getFullDescription(), c.description);
    }
}

// A is caused by B, and B by C. B must get its cause before release(), which leaves b null; after
// that the chain is reachable only through A.
std::unique_ptr<Exception> chainOfThree() {
    auto a = std::make_unique<core::IllegalStateException>("A");
    auto b = std::make_unique<norvo::stream::IOException>("B");
    b->setCause(new core::IllegalArgumentException("C"));
    a->setCause(b.release());
    return a;
}

TEST(ExceptionTest, FullDescriptionNestsEveryCause) {
    // Each cause opens a bracket on a new line and all close at the end, hence the "]]" for two
    // causes.
    EXPECT_EQ(chainOfThree()->getFullDescription(),
              "IllegalStateException: A\n[Caused by: norvo::stream::IOException: B\n"
              "[Caused by: IllegalArgumentException: C]]");
    EXPECT_EQ(chainOfThree()->getDescription(), "IllegalStateException: A");
}

TEST(ExceptionTest, CopyHasAnIndependentCauseChain) {
    auto source = chainOfThree();
    const std::string expected = source->getFullDescription();
    {
        // The cast selects the copy constructor of the derived class; it is valid because
        // chainOfThree() creates exactly that class as the outermost one.
        core::IllegalStateException copy(static_cast<const core::IllegalStateException&>(*source));
        EXPECT_EQ(copy.getFullDescription(), expected);
        ASSERT_NE(copy.getCause(), nullptr);
        EXPECT_NE(copy.getCause(), source->getCause());
        // The second level is compared too, as a copy could duplicate the first cause and still
        // share the next.
        EXPECT_NE(copy.getCause()->getCause(), source->getCause()->getCause());
    }
    // The copy is gone; the source's causes must still be intact.
    EXPECT_EQ(source->getCause()->getFullDescription(),
              "norvo::stream::IOException: B\n[Caused by: IllegalArgumentException: C]");
}

TEST(ExceptionTest, CloneIntoEmptyTargetKeepsTheDynamicClassAndChain) {
    auto source = chainOfThree();
    Exception* target = nullptr;
    source->clone(target);
    // Takes ownership before the ASSERT, which returns on failure and would leak the clone.
    std::unique_ptr<Exception> owned(target);
    ASSERT_NE(target, nullptr);
    EXPECT_EQ(&target->getType(), &core::IllegalStateException::sType);
    EXPECT_NE(dynamic_cast<core::IllegalStateException*>(target), nullptr);
    EXPECT_EQ(target->getFullDescription(), source->getFullDescription());
    EXPECT_NE(target->getCause(), source->getCause());
}

TEST(ExceptionTest, CloneIntoExistingTargetReplacesMessageAndCauseButKeepsItsClass) {
    Exception* target = new core::IllegalArgumentException("old");
    std::unique_ptr<Exception> owned(target);
    // The source is a temporary that dies with this statement, so the descriptions below also show
    // that the target's causes do not depend on it.
    chainOfThree()->clone(target);
    // An existing target is filled in place. Had clone() put another object there, owned would
    // hold the wrong pointer.
    EXPECT_EQ(target, owned.get());
    EXPECT_EQ(target->getFullDescription(),
              "IllegalArgumentException: A\n[Caused by: norvo::stream::IOException: B\n"
              "[Caused by: IllegalArgumentException: C]]");
}

TEST(ExceptionTest, PercentFromAnArgumentSurvivesCloneAndRaise) {
    // The finished message contains % signs itself. If clone() or raise() used it as a format
    // again, %s and %d would ask for arguments that do not exist.
    core::IllegalStateException source("value %s", "100%s %d");
    Exception* target = nullptr;
    source.clone(target);
    std::unique_ptr<Exception> owned(target);
    EXPECT_EQ(target->getMessage(), "value 100%s %d");
    try {
        source.raise();
        FAIL() << "raise returned";
    } catch (const core::IllegalStateException& raised) {
        EXPECT_EQ(raised.getMessage(), "value 100%s %d");
        EXPECT_NE(&raised, &source);
    }
    EXPECT_EQ(source.getMessage(), "value 100%s %d");
}

TEST(ExceptionTest, RaiseThrowsACopyOfTheDynamicClassWithItsCauses) {
    std::unique_ptr<Exception> source = chainOfThree();
    // Raising through the base reference matters: a plain throw of the base type would slice the
    // object, and the first handler would not match.
    const Exception& asBase = *source;
    try {
        asBase.raise();
        FAIL() << "raise returned";
    } catch (const core::IllegalStateException& raised) {
        EXPECT_EQ(raised.getFullDescription(), source->getFullDescription());
        EXPECT_NE(raised.getCause(), source->getCause());
    } catch (...) {
        FAIL() << "raised the wrong class";
    }
    norvo::renderer::RenderException render("r");
    // RenderException describes itself as "Exception", yet its C++ class must survive the raise.
    EXPECT_THROW(static_cast<const Exception&>(render).raise(), norvo::renderer::RenderException);
}

TEST(ExceptionTest, WhatReturnsTheLibraryTextNotTheMessage) {
    // The text of std::exception differs between standard libraries, so it is asked for instead of
    // written out.
    const std::string libraryText = std::exception().what();
    EXPECT_EQ(std::string(core::IllegalStateException("message").what()), libraryText);
    EXPECT_EQ(std::string(norvo::stream::IOException("message").what()), libraryText);
}

TEST(ExceptionTest, MessageLongerThanTheFormatBufferIsKeptWhole) {
    const std::string longText(3000, 'y');
    // The length comes from the argument, not the format, so it shows only while formatting.
    EXPECT_EQ(Exception("%s", longText.c_str()).getMessage(), longText);
}

} // namespace
