/*
 * Writes tags and identifiers to copies of the fixtures, reads them back and checks that the audio
 * and video packets stay the same. Most tests run one sequence of calls over a list of file names,
 * each under a SCOPED_TRACE that names the file in a failure. Tag sets are compared as one line of
 * text, so that a mismatch shows all the fields at once. Streams that cannot hold tags, and files
 * that are not media, have tests for the status they must give.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include "fixtures.h"
#include "media.h"

namespace {

using media::Status;

// Every tag kind: ID3v2 (MPEG, AIFF, TrueAudio), ID3v1 beside it, MP4 atoms, ASF attributes,
// RIFF INFO, Xiph comments (Ogg Vorbis, Opus and FLAC, native FLAC) and APE (WavPack).
const char* const kTaggable[] = {
    "tone.mp3",  "tagged.mp3", "id3v1.mp3", "cover.mp3", "tone.m4a", "cover.m4a", "video.mp4",
    "sound.3gp", "amr.3gp",    "tone.wma",  "tone.wav",  "mp3.wav",  "tone.ogg",  "opus.ogg",
    "flac.ogg",  "tone.flac",  "tone.aiff", "tone.tta",  "tone.wv",
};

// Turns a tag set into a line such as title="Title" artist=- ... year=1999 track=-. An absent
// field shows as a dash and a present but empty one as "", so the two never compare equal.
std::string Describe(const media::Tags& tags) {
    std::string out;
    auto text = [&](const char* name, const std::optional<std::string>& value) {
        out += std::string(name) + "=" + (value ? "\"" + *value + "\"" : "-") + " ";
    };
    text("title", tags.title);
    text("artist", tags.artist);
    text("album", tags.album);
    text("genre", tags.genre);
    text("comment", tags.comment);
    out += "year=" + (tags.year ? std::to_string(*tags.year) : "-") + " ";
    out += "track=" + (tags.track ? std::to_string(*tags.track) : "-");
    return out;
}

// Uses EXPECT, since ASSERT cannot be used in a function that returns a value. After a failed read
// the test goes on with whatever tags holds.
media::Tags Read(const std::string& path) {
    media::StreamFacts facts;
    media::Tags tags;
    EXPECT_EQ(media::ReadTags(path, facts, tags), Status::Ok);
    return tags;
}

TEST(Tags, WriteAndReadBackEveryTagKindLeavingTheMediaAlone) {
    media::Tags wanted;
    wanted.title = "Sérénade \xE2\x99\xAA"; // with a note sign, which Latin-1 cannot hold
    wanted.artist = "Ärtist";
    wanted.album = "Album";
    wanted.genre = "Jazz";
    wanted.comment = "A comment";
    wanted.year = 2009;
    wanted.track = 7;
    for (const char* name : kTaggable) {
        SCOPED_TRACE(name);
        fixtures::HostFolder folder;
        std::string path = fixtures::CopyMedia(name, folder.Path());
        // Taken before the first write, as the reference for the media data.
        std::string packets = fixtures::PacketChecksum(path);
        media::StreamFacts before;
        ASSERT_EQ(media::Describe(path, before), Status::Ok);

        ASSERT_EQ(media::WriteTags(path, wanted), Status::Ok);
        EXPECT_EQ(Describe(Read(path)), Describe(wanted));
        EXPECT_EQ(fixtures::PacketChecksum(path), packets);
        media::StreamFacts after;
        ASSERT_EQ(media::Describe(path, after), Status::Ok);
        // Compared exactly, without a tolerance: the same packets must give the same length,
        // whatever the size of the tags in front of them or behind.
        EXPECT_EQ(after.audioLengthMs, before.audioLengthMs);
        EXPECT_EQ(after.hasVideo, before.hasVideo);
    }
}

TEST(Tags, ChangeOnlyTheFieldsGivenAndRemoveEmptiedOnes) {
    media::Tags first;
    first.title = "Title";
    first.artist = "Artist";
    first.year = 1999;
    first.track = 3;
    // An empty text or a zero number asks for removal, while a field left unset is not touched.
    // After first and then second, the title and year stay from first, the artist and track are
    // gone, and the album is new.
    media::Tags second;
    second.artist = "";
    second.album = "Album";
    second.track = 0;
    media::Tags expected;
    expected.title = "Title";
    expected.album = "Album";
    expected.year = 1999;
    for (const char* name : kTaggable) {
        SCOPED_TRACE(name);
        fixtures::HostFolder folder;
        std::string path = fixtures::CopyMedia(name, folder.Path());
        // Some fixtures come with tags of their own, so all seven fields are emptied first. The
        // read that follows must give absent fields, not empty ones.
        media::Tags clear;
        clear.title = clear.artist = clear.album = clear.genre = clear.comment = "";
        clear.year = clear.track = 0;
        ASSERT_EQ(media::WriteTags(path, clear), Status::Ok);
        EXPECT_EQ(Describe(Read(path)), Describe(media::Tags()));
        ASSERT_EQ(media::WriteTags(path, first), Status::Ok);
        ASSERT_EQ(media::WriteTags(path, second), Status::Ok);
        EXPECT_EQ(Describe(Read(path)), Describe(expected));
    }
}

TEST(Tags, ReadWhatTheFileAlreadyHolds) {
    media::Tags tags = Read(fixtures::Media("tagged.mp3"));
    EXPECT_EQ(tags.title, "Old title");
    EXPECT_EQ(tags.artist, "Old artist");
    // This file is read for its title alone, through the same call as the ID3v2 one.
    EXPECT_EQ(Read(fixtures::Media("id3v1.mp3")).title, "Old title");
}

TEST(Tags, KeepEveryTagOfAnMp3InStepAndItsId3v2Version) {
    fixtures::HostFolder folder;
    std::string path = fixtures::CopyMedia("tagged.mp3", folder.Path());
    media::Tags change;
    change.title = "New title";
    ASSERT_EQ(media::WriteTags(path, change), Status::Ok);
    std::string bytes;
    ASSERT_TRUE(fixtures::Run({"head", "-c", "4", path}, &bytes));
    // An ID3v2 tag starts with the letters ID3 and a byte with its major version. The length of 4
    // is given so that the string is built from exactly these bytes.
    EXPECT_EQ(bytes, std::string("ID3\3", 4)); // still ID3v2.3
    std::string last;
    // An ID3v1 tag is the last 128 bytes of the file: the letters TAG, then the title from offset
    // 3.
    ASSERT_TRUE(fixtures::Run({"tail", "-c", "128", path}, &last));
    EXPECT_EQ(last.substr(0, 3), "TAG"); // the ID3v1 tag stays, with the new title
    EXPECT_EQ(last.substr(3, 9), "New title");
    // The artist was not in the change, so the old one must survive the rewrite.
    EXPECT_EQ(Read(path).artist, "Old artist");
}

TEST(Tags, GiveEmptyTagsForStreamsThatNoTagReaderOpensAndRefuseToWriteThem) {
    for (const char* name :
         {"tone.aac", "mpeg2.aac", "tone.latm", "tone.amr", "wide.amr", "tone.qcp", "tone.webm"}) {
        SCOPED_TRACE(name);
        fixtures::HostFolder folder;
        std::string path = fixtures::CopyMedia(name, folder.Path());
        media::StreamFacts facts;
        media::Tags tags;
        // ReadTags must clear what the caller passes in; without this value, a call that left tags
        // alone would pass too.
        tags.title = "stale";
        ASSERT_EQ(media::ReadTags(path, facts, tags), Status::Ok);
        EXPECT_TRUE(facts.hasAudio);
        EXPECT_EQ(Describe(tags), Describe(media::Tags()));

        // Only the whole-file checksums, sum and sumAfter, are compared: a refused write may not
        // alter a single byte, tags or media.
        std::string before = fixtures::PacketChecksum(path), sum, sumAfter;
        fixtures::Run({"sha256sum", path}, &sum);
        media::Tags change;
        change.title = "Title";
        EXPECT_EQ(media::WriteTags(path, change), Status::NotSupported);
        EXPECT_EQ(media::WriteIdentifier(path, "id"), Status::NotSupported);
        std::string identifier = "stale";
        // Reading is no error here, unlike writing: the status is Ok and the old text is replaced
        // by an empty one.
        EXPECT_EQ(media::ReadIdentifier(path, identifier), Status::Ok);
        EXPECT_EQ(identifier, "");
        fixtures::Run({"sha256sum", path}, &sumAfter);
        EXPECT_EQ(sumAfter, sum);
    }
}

TEST(Tags, RefuseFilesThatAreNotDescribed) {
    fixtures::HostFolder folder;
    media::StreamFacts facts;
    media::Tags tags;
    EXPECT_EQ(media::ReadTags(fixtures::Media("tone.mid"), facts, tags), Status::UnknownFormat);
    EXPECT_EQ(media::ReadTags(folder / "missing.mp3", facts, tags), Status::NotFound);
    std::string identifier;
    EXPECT_EQ(media::ReadIdentifier(fixtures::Media("tone.mid"), identifier),
              Status::UnknownFormat);
    // An empty change is enough, because the format is refused whatever the tags hold.
    EXPECT_EQ(media::WriteTags(fixtures::Media("tone.mid"), tags), Status::UnknownFormat);
    EXPECT_EQ(media::WriteTags(folder.Path(), tags), Status::NotAFile);
}

TEST(Identifier, WriteReadAndRemoveInEveryTagKind) {
    for (const char* name : kTaggable) {
        SCOPED_TRACE(name);
        fixtures::HostFolder folder;
        std::string path = fixtures::CopyMedia(name, folder.Path());
        std::string packets = fixtures::PacketChecksum(path);
        // A wrong value to start with, so that the empty result must come from the call.
        std::string identifier = "stale";
        ASSERT_EQ(media::ReadIdentifier(path, identifier), Status::Ok);
        EXPECT_EQ(identifier, "");

        // The first identifier is longer than the second, so remains of it would show in the
        // comparison below.
        ASSERT_EQ(media::WriteIdentifier(path, "{6B29FC40-CA47-1067-B31D-00DD010662DA}"),
                  Status::Ok);
        ASSERT_EQ(media::WriteIdentifier(path, "second \xC3\xA9"), Status::Ok); // replaces
        ASSERT_EQ(media::ReadIdentifier(path, identifier), Status::Ok);
        EXPECT_EQ(identifier, "second \xC3\xA9");
        media::Tags tags = Read(path);
        EXPECT_EQ(tags.comment, std::nullopt); // not in a field of its own
        EXPECT_EQ(fixtures::PacketChecksum(path), packets);

        // An empty identifier removes the stored one, after which the file reads like one that
        // never had any.
        ASSERT_EQ(media::WriteIdentifier(path, ""), Status::Ok);
        ASSERT_EQ(media::ReadIdentifier(path, identifier), Status::Ok);
        EXPECT_EQ(identifier, "");
    }
}

TEST(OggComments, ListTheVendorAndEveryComment) {
    fixtures::HostFolder folder;
    for (const char* name : {"tone.ogg", "opus.ogg", "flac.ogg"}) {
        SCOPED_TRACE(name);
        std::string path = fixtures::CopyMedia(name, folder.Path());
        media::Tags tags;
        tags.title = "Title";
        tags.artist = "Artist";
        // The tags and the identifier are two separate changes; the list below shows that the
        // second kept what the first wrote.
        ASSERT_EQ(media::WriteTags(path, tags), Status::Ok);
        ASSERT_EQ(media::WriteIdentifier(path, "id"), Status::Ok);
        media::OggComments comments;
        ASSERT_EQ(media::ReadOggComments(path, comments), Status::Ok);
        EXPECT_FALSE(comments.vendor.empty());
        std::vector<std::pair<std::string, std::string>> expected = {
            {"ARTIST", "Artist"}, {"QELGRACETAGID", "id"}, {"TITLE", "Title"}};
        std::vector<std::pair<std::string, std::string>> ours;
        // ENCODER comments are left out, so that the result does not depend on whether the fixture
        // carries one. The comparison of the rest includes their order.
        for (const auto& field : comments.fields)
            if (field.first != "ENCODER")
                ours.push_back(field);
        EXPECT_EQ(ours, expected);
    }
}

TEST(OggComments, RefuseWhatIsNoOggStream) {
    fixtures::HostFolder folder;
    for (const std::string& path : {fixtures::Media("tone.mp3"), fixtures::Media("tone.flac"),
                                    fixtures::Media("tone.mid"), folder / "missing.ogg"}) {
        SCOPED_TRACE(path);
        media::OggComments comments;
        // Any failure will do: the inputs fail for different reasons, from another format to a
        // missing file.
        EXPECT_NE(media::ReadOggComments(path, comments), Status::Ok);
    }
}

} // namespace
