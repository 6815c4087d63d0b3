#include "engine/carried_metadata.h"

#include "core/app_records.h"
#include "core/format_registry.h"
#include "core/input_list.h"
#include "core/input_scan.h"
#include "core/product.h"
#include "engine/conversion_run.h"
#include "engine/library_messages.h"
#include "engine/pipeline.h"
#include "tests/support/conversion_records.h"
#include "tests/support/metadata_read_back.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_images.h"

#include <QFile>
#include <QFileInfo>
#include <exiv2/exiv2.hpp>
#include <gtest/gtest.h>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace {

const QString kCanonRaw = QStringLiteral("/usr/share/doc/rawtran/IMG_5952.CR2");

// A sidecar as raw developers write it.
QByteArray Sidecar(int rating, const std::vector<std::string>& keywords)
{
    std::string items;
    for (const std::string& keyword : keywords)
        items += "<rdf:li>" + keyword + "</rdf:li>";
    const std::string packet = "<?xpacket begin=\"\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>"
                               "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
                               "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
                               "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
                               "xmlns:dc=\"http://purl.org/dc/elements/1.1/\" "
                               "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\" "
                               "xmp:Rating=\""
        + std::to_string(rating) + "\" crs:Exposure2012=\"+1.00\"><dc:subject><rdf:Bag>" + items
        + "</rdf:Bag></dc:subject></rdf:Description></rdf:RDF></x:xmpmeta><?xpacket end=\"w\"?>";
    return QByteArray::fromStdString(packet);
}

// A JPEG segment of the given marker around `payload`.
QByteArray Segment(char marker, const QByteArray& payload)
{
    const int length = int(payload.size()) + 2;
    return QByteArray("\xFF", 1) + marker + char(length >> 8) + char(length & 0xFF) + payload;
}

QByteArray InsertAfterStart(const QByteArray& jpeg, const QByteArray& segment)
{
    return jpeg.left(2) + segment + jpeg.mid(2);
}

class CarriedMetadataTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        PrepareConversionRecords();
        // Reading a TIFF's Exif back makes libtiff complain about tags it does not know.
        InstallLibraryMessageHandlers(false);
        // The camera file must reach the raw decoder, not the bare-pixel reader.
        AppSettings().input.rawLoadAs = 0;
        AppSettings().output.webpQuality = 80;
    }

    void TearDown() override { ResetAppRecords(); }

    // The output bytes of `input` converted to `extension`, as a run's worker makes them.
    QByteArray convert(const QString& input, const QString& extension)
    {
        ConversionJob job = AppJob();
        job.inputPath = input;
        job.outputFolder = m_temp.path();
        job.outputExtension = extension;
        FillRunFormat(job, AppSettings());
        const EncodedFile encoded = EncodeOneFile(job, AppSettings());
        EXPECT_TRUE(encoded.bytes) << input.toStdString() << " to " << extension.toStdString();
        return encoded.bytes.value_or(QByteArray());
    }

    // A copy of the camera file in this test's folder (sidecars go beside it).
    QString canonCopy(const QString& name = QStringLiteral("IMG_5952.CR2"))
    {
        const QString path = m_temp.file(name);
        EXPECT_TRUE(QFile::copy(kCanonRaw, path));
        return path;
    }

    TempFolder m_temp;
};

bool HaveCanonRaw()
{
    return QFileInfo::exists(kCanonRaw);
}

} // namespace

TEST_F(CarriedMetadataTest, CameraFileMetadataReachesEveryFormatThatCarriesIt)
{
    if (!HaveCanonRaw())
        GTEST_SKIP() << "no camera raw sample";
    std::set<std::string> carrying;
    for (const OutputFormatRow& row : kOutputFormatRows) {
        if (row.metadata == OutputMetadata::Carried)
            carrying.insert(std::string(row.extension));
    }
    for (const char* extension : {"jpg", "tiff", "png", "webp", "jp2", "psd"})
        EXPECT_EQ(carrying.count(extension), 1u) << extension;

    struct Case
    {
        std::string extension;
        int rawLoadAs; // 0: the embedded preview; 5: the full 48-bit decode
        std::string width, height;
    };
    std::vector<Case> cases;
    for (const std::string& extension : carrying)
        cases.push_back({extension, 0, "1728", "1152"});
    cases.push_back({"tiff", 5, "3522", "2348"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.extension + " from RAW Load As " + std::to_string(c.rawLoadAs));
        AppSettings().input.rawLoadAs = c.rawLoadAs;
        const QByteArray bytes = convert(kCanonRaw, QString::fromStdString(c.extension));
        ASSERT_FALSE(bytes.isEmpty());
        const ReadBack back = ReadBytes(bytes);
        EXPECT_EQ(back.text("Exif.Photo.DateTimeOriginal"), "2009:07:21 13:03:20");
        EXPECT_EQ(back.text("Exif.Image.Make"), "Canon");
        EXPECT_EQ(back.text("Exif.Image.Model"), "Canon EOS 30D");
        EXPECT_EQ(back.text("Exif.Canon.LensModel"), "EF-S18-55mm f/3.5-5.6");
        EXPECT_EQ(back.text("Exif.Photo.ExposureTime"), "1/400");
        EXPECT_EQ(back.text("Exif.Photo.FNumber"), "22/1");
        EXPECT_EQ(back.text("Exif.Photo.ISOSpeedRatings"), "640");
        EXPECT_EQ(back.text("Exif.Image.Orientation"), "1");
        EXPECT_EQ(back.text("Exif.Photo.PixelXDimension"), c.width);
        EXPECT_EQ(back.text("Exif.Photo.PixelYDimension"), c.height);
        EXPECT_EQ(back.text("Exif.Image.Software"), ProductTitle().toStdString());
        EXPECT_EQ(back.text("Exif.Photo.ColorSpace"), "1");
        // No thumbnail, none of the raw file's other pictures, none of its strips.
        EXPECT_FALSE(back.thumbnail);
        EXPECT_EQ(back.exifKeysWith("Thumbnail"), std::vector<std::string>());
        EXPECT_EQ(back.exifKeysWith("Exif.Image2."), std::vector<std::string>());
        EXPECT_EQ(back.exifKeysWith("Exif.Image3."), std::vector<std::string>());
        // A TIFF's own structure fields are its encoder's; other formats carry none.
        EXPECT_EQ(back.text("Exif.Image.ImageWidth"), c.extension == "tiff" ? c.width : "");
    }
}

TEST_F(CarriedMetadataTest, ExifIptcAndXmpReachEveryFormatThatHoldsThem)
{
    // Large enough for the JPEG 2000 encoder.
    const QByteArray input = WithMetadata(MakeJpeg(64, 48), [](Exiv2::Image& image) {
        image.exifData()["Exif.Photo.DateTimeOriginal"] = std::string("2021:06:01 08:09:10");
        image.exifData()["Exif.Photo.LensModel"] = std::string("Test Lens 50mm");
        image.exifData()["Exif.GPSInfo.GPSLatitudeRef"] = std::string("N");
        image.iptcData()["Iptc.Application2.Keywords"] = std::string("harbour");
        image.xmpData()["Xmp.dc.title"] = std::string("lang=\"x-default\" Evening");
        image.xmpData()["Xmp.xmp.Thumbnails"] = std::string("a thumbnail that must not go on");
    });
    const QString path = m_temp.write("small.cr2", input);
    for (const OutputFormatRow& row : kOutputFormatRows) {
        if (row.metadata != OutputMetadata::Carried)
            continue;
        const std::string extension(row.extension);
        SCOPED_TRACE(extension);
        const ReadBack back = ReadBytes(convert(path, QString::fromStdString(extension)));
        EXPECT_EQ(back.text("Exif.Photo.DateTimeOriginal"), "2021:06:01 08:09:10");
        EXPECT_EQ(back.text("Exif.Photo.LensModel"), "Test Lens 50mm");
        EXPECT_EQ(back.text("Exif.GPSInfo.GPSLatitudeRef"), "N");
        EXPECT_EQ(back.text("Exif.Photo.PixelXDimension"), "64");
        EXPECT_EQ(back.text("Xmp.dc.title"), "lang=\"x-default\" Evening");
        EXPECT_EQ(back.text("Xmp.xmp.Thumbnails"), "");
        // WebP has no place for IPTC.
        EXPECT_EQ(back.text("Iptc.Application2.Keywords"), extension == "webp" ? "" : "harbour");
    }
}

TEST_F(CarriedMetadataTest, ExifThatAJpegCannotHoldIsLeftOutOfJpegAndPng)
{
    // A TIFF whose Exif holds four texts of 19 KiB each: more than a JPEG's Exif segment takes,
    // though each is small enough to be carried.
    const Bitmap picture = MakeSolid(32, 16, {200, 40, 40});
    const MemoryStream stream(FreeImage_OpenMemory(nullptr, 0));
    ASSERT_TRUE(FreeImage_SaveToMemory(FIF_TIFF, picture.get(), stream.get(), 0));
    BYTE* data = nullptr;
    DWORD size = 0;
    ASSERT_TRUE(FreeImage_AcquireMemory(stream.get(), &data, &size));
    const std::string text(19 << 10, 'x');
    const QByteArray tiff = WithMetadata(
        QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)), [&text](Exiv2::Image& image) {
            for (const char* key : {"Exif.Image.ImageDescription", "Exif.Image.Artist",
                     "Exif.Image.Copyright", "Exif.Photo.ImageUniqueID"})
                image.exifData()[key] = text;
            image.exifData()["Exif.Photo.DateTimeOriginal"] = std::string("2022:03:04 05:06:07");
            image.xmpData()["Xmp.xmp.Rating"] = std::string("2");
        });
    const QString input = m_temp.write("large.cr2", tiff);
    // No decoder takes a TIFF named .cr2; the bare-pixel reader makes a picture of it.
    AppSettings().input.rawHeaderSize = 0;
    for (const char* extension : {"jpg", "png", "tiff", "webp", "psd", "jp2"}) {
        SCOPED_TRACE(extension);
        const ReadBack back = ReadBytes(convert(input, QString::fromLatin1(extension)));
        // Exiv2 reads a PNG's Exif back only within the size of a JPEG's.
        const bool jpeg = std::string(extension) == "jpg" || std::string(extension) == "png";
        EXPECT_EQ(back.text("Exif.Photo.DateTimeOriginal"), jpeg ? "" : "2022:03:04 05:06:07");
        EXPECT_EQ(back.text("Exif.Image.Artist").size(), jpeg ? 0u : text.size());
        // The rest still goes in.
        EXPECT_EQ(back.text("Xmp.xmp.Rating"), "2");
    }
}

TEST_F(CarriedMetadataTest, SidecarRatingAndKeywordsReachTheOutput)
{
    if (!HaveCanonRaw())
        GTEST_SKIP() << "no camera raw sample";
    const QString raw = canonCopy();
    struct Case
    {
        const char* description;
        std::map<QString, QByteArray> sidecars; // file name beside the raw -> contents
        std::string rating;
        std::string keywords;
    };
    // clang-format off
    const Case cases[] = {
        { "no sidecar",             {},                                                   "",  "" },
        { "named after the stem",   {{"IMG_5952.xmp", Sidecar(4, {"alps", "lake"})}},     "4", "alps, lake" },
        { "named after the file",   {{"IMG_5952.CR2.xmp", Sidecar(4, {"alps", "lake"})}}, "4", "alps, lake" },
        { "capitals",               {{"IMG_5952.XMP", Sidecar(2, {"moor"})}},             "2", "moor" },
        // Both: the one named after the whole file wins, property by property.
        { "both",                   {{"IMG_5952.xmp", Sidecar(1, {"old"})},
                                     {"IMG_5952.CR2.xmp", Sidecar(5, {"new", "newer"})}}, "5", "new, newer" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        for (const auto& [name, contents] : c.sidecars)
            m_temp.write(name, contents);
        const ReadBack back = ReadBytes(convert(raw, QStringLiteral("jpg")));
        EXPECT_EQ(back.text("Xmp.xmp.Rating"), c.rating);
        EXPECT_EQ(back.text("Xmp.dc.subject"), c.keywords);
        // The raw developer's settings would be applied a second time.
        EXPECT_EQ(back.text("Xmp.crs.Exposure2012"), "");
        EXPECT_EQ(back.text("Exif.Photo.DateTimeOriginal"), "2009:07:21 13:03:20");
        for (const auto& [name, contents] : c.sidecars)
            QFile::remove(m_temp.file(name));
    }
}

TEST_F(CarriedMetadataTest, TurnedInputIsWrittenUprightAndSaysSo)
{
    // A 32 x 16 JPEG, left half red, whose Exif asks viewers to turn it 90 degrees clockwise.
    const QByteArray turned = WithMetadata(MakeJpeg(32, 16), [](Exiv2::Image& image) {
        image.exifData()["Exif.Image.Orientation"] = std::uint16_t(6);
        image.exifData()["Exif.Photo.DateTimeOriginal"] = std::string("2020:02:29 10:11:12");
        image.xmpData()["Xmp.tiff.Orientation"] = std::string("6");
    });
    const QString input = m_temp.write("turned.cr2", turned);
    for (const char* extension : {"jpg", "png", "tiff", "webp"}) {
        SCOPED_TRACE(extension);
        const QByteArray bytes = convert(input, QString::fromLatin1(extension));
        const QString output = m_temp.write(QStringLiteral("out.") + extension, bytes);
        const Bitmap picture = LoadPicture(output);
        ASSERT_TRUE(picture);
        EXPECT_EQ(PictureOf(picture.get()), (Picture{16, 32, 24}));
        // Turned clockwise, the red half is on top (FreeImage counts rows from the bottom).
        EXPECT_GT(PixelAt(picture.get(), 8, 3).red, PixelAt(picture.get(), 8, 3).blue + 100);
        const ReadBack back = ReadBytes(bytes);
        EXPECT_EQ(back.text("Exif.Image.Orientation"), "1");
        EXPECT_EQ(back.text("Xmp.tiff.Orientation"), "1");
        EXPECT_EQ(back.text("Exif.Photo.PixelXDimension"), "16");
        EXPECT_EQ(back.text("Exif.Photo.PixelYDimension"), "32");
        EXPECT_EQ(back.text("Exif.Photo.DateTimeOriginal"), "2020:02:29 10:11:12");
    }
}

TEST_F(CarriedMetadataTest, HostileMetadataNeverCostsTheFile)
{
    const QByteArray jpeg = MakeJpeg(24, 8);
    // Exif whose IFD0 holds Make, a value claiming a gigabyte of bytes past the block's end,
    // and a pointer to the Exif directory that points back at IFD0; IFD0's next directory is
    // itself.
    const QByteArray hostileExif("Exif\0\0"
                                 "II*\0\x08\0\0\0"
                                 "\x03\0"
                                 "\x0f\x01\x02\0\x06\0\0\0\x32\0\0\0"
                                 "\x9b\x9c\x01\0\xff\xff\xff\x3f\x10\0\0\0"
                                 "\x69\x87\x04\0\x01\0\0\0\x08\0\0\0"
                                 "\x08\0\0\0"
                                 "Canon\0",
        6 + 8 + 2 + 36 + 4 + 6);
    const QByteArray xmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
    const QByteArray packet = Sidecar(3, {"cut"});
    struct Case
    {
        const char* description;
        QByteArray input;
        QByteArray sidecar; // beside the input as <name>.xmp when not empty
        qint64 sidecarSize; // grown with blanks to this size when larger
        std::string make; // what the output's Exif keeps
    };
    // clang-format off
    const Case cases[] = {
        { "Exif with huge counts and looping directories", InsertAfterStart(jpeg, Segment('\xE1', hostileExif)), {}, 0, "Canon" },
        { "a truncated XMP packet",   InsertAfterStart(jpeg, Segment('\xE1', xmpHeader + packet.left(packet.size() / 2))), {}, 0, "" },
        { "a sidecar that is not XML", jpeg, QByteArray("\x89PNG\r\n\x1a\n not xml at all <<<"), 0, "" },
        { "a sidecar of 50 MB",       jpeg, packet, 50 << 20, "" },
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        const QString input = m_temp.write("hostile.cr2", c.input);
        const QString sidecar = m_temp.file("hostile.cr2.xmp");
        QFile::remove(sidecar);
        if (!c.sidecar.isEmpty()) {
            m_temp.write("hostile.cr2.xmp", c.sidecar);
            if (c.sidecarSize > 0) {
                QFile grown(sidecar);
                ASSERT_TRUE(grown.open(QIODevice::Append));
                ASSERT_TRUE(grown.write(QByteArray(c.sidecarSize - c.sidecar.size(), ' ')) > 0);
            }
        }
        for (const char* extension : {"jpg", "png", "tiff"}) {
            SCOPED_TRACE(extension);
            const QByteArray bytes = convert(input, QString::fromLatin1(extension));
            const QString output = m_temp.write(QStringLiteral("out.") + extension, bytes);
            EXPECT_EQ(ReadPicture(output), (Picture{24, 8, 24}));
            // Whatever the output holds is readable and no more than the limits allow.
            const ReadBack back = ReadBytes(bytes);
            EXPECT_EQ(back.text("Xmp.xmp.Rating"), "");
            EXPECT_EQ(back.text("Exif.Image.Make"), c.make);
            for (const Exiv2::Exifdatum& datum : back.exif)
                EXPECT_LE(std::int64_t(datum.size()), kMaxMetadataValueBytes) << datum.key();
        }
    }
}

TEST_F(CarriedMetadataTest, FormatsThatCarryNoneAreLeftAsTheEncoderMadeThem)
{
    const QByteArray input = WithMetadata(MakeJpeg(16, 16),
        [](Exiv2::Image& image) { image.exifData()["Exif.Image.Make"] = std::string("Canon"); });
    const QString path = m_temp.write("plain.cr2", input);
    const QString sidecar = m_temp.write("plain.xmp", Sidecar(4, {"one"}));
    EXPECT_TRUE(ReadCarriedMetadata(path).replacesDecoderMetadata());
    EXPECT_EQ(SidecarPathsOf(path), QStringList{sidecar});
    const QByteArray bmp = convert(path, QStringLiteral("bmp"));
    EXPECT_EQ(WriteCarriedMetadata(bmp, ReadCarriedMetadata(path), {QStringLiteral("bmp"), 16, 16}), bmp);
    // Damaged bytes of a carrying format stay as they are: the write fails, the file does not.
    const QByteArray damaged("\xFF\xD8\xFF\xE0 not a JPEG", 15);
    EXPECT_EQ(
        WriteCarriedMetadata(damaged, ReadCarriedMetadata(path), {QStringLiteral("jpg"), 16, 16}), damaged);
}

TEST_F(CarriedMetadataTest, InputThatExiv2CannotReadStillGetsItsSidecar)
{
    // Bytes that only the bare-pixel reader makes a picture of.
    AppSettings().input.rawLoadAs = 1;
    AppSettings().input.rawHeaderSize = 0;
    const QString input = m_temp.write("bare.cr2", Noise(64 * 64, 7));
    EXPECT_FALSE(ReadCarriedMetadata(input).hasAnything());
    m_temp.write("bare.xmp", Sidecar(4, {"found"}));
    for (const char* extension : {"jpg", "png"}) {
        SCOPED_TRACE(extension);
        const ReadBack back = ReadBytes(convert(input, QString::fromLatin1(extension)));
        EXPECT_EQ(back.text("Xmp.xmp.Rating"), "4");
        EXPECT_EQ(back.text("Xmp.dc.subject"), "found");
    }
}

// Several workers read inputs, merge sidecars (whose namespaces the metadata library registers
// as it meets them) and write outputs at once; each output carries its own input's metadata.
TEST_F(CarriedMetadataTest, WorkersCarryMetadataAtTheSameTime)
{
    constexpr int kFiles = 8;
    for (int i = 0; i < kFiles; ++i) {
        const QString name = QStringLiteral("in/f%1.cr2").arg(i);
        const QByteArray input = WithMetadata(MakeJpeg(16 + i, 8),
            [i](Exiv2::Image& image) { image.exifData()["Exif.Image.Make"] = "Maker " + std::to_string(i); });
        const QString path = m_temp.write(name, input);
        const std::string ns = "http://example.org/ns" + std::to_string(i) + "/";
        const std::string packet
            = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"><rdf:RDF "
              "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">"
              "<rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" "
              "xmlns:own"
            + std::to_string(i) + "=\"" + ns + "\" xmp:Rating=\"" + std::to_string(i % 6) + "\" own"
            + std::to_string(i) + ":Tag=\"x\"/></rdf:RDF></x:xmpmeta>";
        m_temp.write(name + ".xmp", QByteArray::fromStdString(packet));
        ASSERT_TRUE(AddInputFile(path));
    }
    const QString out = m_temp.makeFolder("out");
    RunRequest request;
    request.job = AppJob();
    request.job.outputFolder = out;
    request.job.outputExtension = QStringLiteral("jpg");
    FillRunFormat(request.job, AppSettings());
    request.settings = AppSettings();
    request.inputs = AppInputList().entries();
    request.workers = 4;
    ConversionRun run(std::move(request));
    run.start();
    run.wait();
    ASSERT_EQ(run.snapshot().resultCount, kFiles);
    for (int i = 0; i < kFiles; ++i) {
        SCOPED_TRACE(i);
        const ReadBack back = ReadBytes(ReadFileBytes(out + QStringLiteral("f%1.jpg").arg(i)));
        EXPECT_EQ(back.text("Exif.Image.Make"), "Maker " + std::to_string(i));
        EXPECT_EQ(back.text("Xmp.xmp.Rating"), std::to_string(i % 6));
        EXPECT_EQ(back.text("Exif.Photo.PixelXDimension"), std::to_string(16 + i));
    }
}
