#include "exchange/annotation/PLXSpectrum.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <ostream>

#include "exchange/base/PLXAttributeValues.h"
#include "exchange/base/PLXDataSink.h"
#include "exchange/base/PLXDataSource.h"
#include "exchange/xml/PLXMLReading.h"
#include "exchange/xml/PLXMLValueTable.h"
#include "exchange/xml/PLXMLWriter.h"
#include "platform/Encodings.h"

namespace {

enum : std::uint16_t {
    kXSpacing = 0x0A80,
    kXLow = 0x0A81,
    kXType = 0x0A82,
    kYType = 0x0A83,
    kXAxisLabel = 0x0A84,
    kYAxisLabel = 0x0A85,
    kDataPoint = 0x0A86,
    kClass = 0x0A87,
    kYLow = 0x0A88,
    kYScale = 0x0A89,
};

// Points of the scaled form on one line.
constexpr std::size_t kScaledPerLine = 16;
// Points of the unscaled form on one line.
constexpr std::size_t kUnscaledPerLine = 8;

// floor(v + 0.5) as an integer, saturated to the 64-bit range; NaN gives 0.
std::int64_t RoundToInt64(double v) {
    const double r = std::floor(v + 0.5);
    if (std::isnan(r)) return 0;
    if (r >= 9.2233720368547758e18) return std::numeric_limits<std::int64_t>::max();
    if (r <= -9.2233720368547758e18) return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(r);
}

void PutDouble(PLXDataSink& sink, std::uint16_t tag, double value) {
    sink.PutAttributeHeader(tag, 8);
    sink.PutDouble(value);
}

} // namespace

void PLXSpectrum::ReadAttribute(PLXDataSource& source, std::uint16_t attribTag, std::uint32_t length) {
    switch (attribTag) {
    case kXSpacing:
        xSpacing = plxattr::ReadDouble(source, length, id, GetTag(), attribTag);
        break;
    case kXLow:
        xLow = plxattr::ReadDouble(source, length, id, GetTag(), attribTag);
        break;
    case kXType:
        xType = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kYType:
        yType = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kClass:
        spectrumClass = static_cast<std::uint16_t>(source.GetUnsigned(length));
        break;
    case kXAxisLabel:
        xAxisLabel.Read(source, length);
        break;
    case kYAxisLabel:
        yAxisLabel.Read(source, length);
        break;
    case kYLow:
        yLow = plxattr::ReadDouble(source, length, id, GetTag(), attribTag);
        break;
    case kYScale:
        yScale = plxattr::ReadDouble(source, length, id, GetTag(), attribTag);
        break;
    case kDataPoint: {
        // length / 8 whole points; a partial point at the end is skipped with the rest of the value. The list
        // grows with the points really read, so a length beyond the data costs no large allocation.
        const std::uint32_t count = length / 8;
        dataPoints.clear();
        dataPoints.reserve(std::min<std::uint32_t>(count, 1u << 16));
        for (std::uint32_t i = 0; i < count; ++i)
            dataPoints.push_back(source.GetDouble());
        // Without a scale of its own (written before the points), the scale is derived from the points;
        // with no points there is nothing to derive it from.
        if (yScale == 0 && !dataPoints.empty()) {
            const auto [low, high] = std::minmax_element(dataPoints.begin(), dataPoints.end());
            yLow = *low;
            yScale = (*high - *low) / 10000;
        }
        break;
    }
    default:
        PLXGraphicObject::ReadAttribute(source, attribTag, length);
        break;
    }
    pending_.clear();
}

void PLXSpectrum::WriteAttributes(PLXDataSink& sink) const {
    PLXGraphicObject::WriteAttributes(sink);
    PutDouble(sink, kXSpacing, xSpacing);
    PutDouble(sink, kXLow, xLow);
    if (xType != 0) sink.PutUINT16Attribute(kXType, xType);
    if (yType != 0) sink.PutUINT16Attribute(kYType, yType);
    if (spectrumClass != 0) sink.PutUINT16Attribute(kClass, spectrumClass);
    if (!xAxisLabel.empty()) sink.PutStyledStringAttribute(kXAxisLabel, xAxisLabel);
    if (!yAxisLabel.empty()) sink.PutStyledStringAttribute(kYAxisLabel, yAxisLabel);
    if (yLow != 0) PutDouble(sink, kYLow, yLow);
    if (yScale != 0) PutDouble(sink, kYScale, yScale);
    if (!dataPoints.empty()) {
        sink.PutAttributeHeader(kDataPoint, 8 * std::uint64_t(dataPoints.size()));
        for (double p : dataPoints)
            sink.PutDouble(p);
    }
}

void PLXSpectrum::FinishReading() {
    std::string rest;
    rest.swap(pending_);
    ParsePoints(rest);
}

void PLXSpectrum::XMLWriteAttributes(std::ostream& out) const {
    PLXGraphicObject::XMLWriteAttributes(out);
    plxattr::PutDouble8Attribute(out, kXSpacing, xSpacing);
    plxattr::PutDouble8Attribute(out, kXLow, xLow);
    XMLPutEnumAttribute(out, kXType, PLXMLValues::SpectrumXType, xType);
    XMLPutEnumAttribute(out, kYType, PLXMLValues::SpectrumYType, yType);
    XMLPutEnumAttribute(out, kClass, PLXMLValues::SpectrumClass, spectrumClass);
    if (!xAxisLabel.empty()) XMLPutTextAttribute(out, kXAxisLabel, ConvertToUTF8(xAxisLabel.text, 0));
    if (!yAxisLabel.empty()) XMLPutTextAttribute(out, kYAxisLabel, ConvertToUTF8(yAxisLabel.text, 0));
    if (yLow != 0) XMLPutDoubleAttribute(out, kYLow, yLow);
    if (yScale != 0) XMLPutDoubleAttribute(out, kYScale, yScale);
}

void PLXSpectrum::XMLWriteContent(std::ostream& out) const {
    // The represented properties come first, so that they survive the XML form as they do the binary one;
    // the reader takes them wherever they stand among the points.
    PLXGraphicObject::XMLWriteContent(out);
    const std::string lineBreak = PLXMLLineBreak();
    if (yScale == 0 || yScale == 1) {
        for (std::size_t i = 0; i < dataPoints.size(); ++i) {
            out << (i % kUnscaledPerLine == 0 ? lineBreak : std::string(" "));
            XMLPutDouble(out, dataPoints[i] - yLow);
        }
        return;
    }
    for (std::size_t i = 0; i < dataPoints.size(); ++i) {
        if (i % kScaledPerLine != 0) out << ' ';
        XMLPut(out, RoundToInt64((dataPoints[i] - yLow) / yScale));
        if (i % kScaledPerLine == kScaledPerLine - 1 || i + 1 == dataPoints.size()) out << lineBreak;
    }
}

void PLXSpectrum::XMLReadAttribute(std::uint16_t attribTag, const std::string& value) {
    switch (attribTag) {
    case kXSpacing:
        xSpacing = PLXMLLeadingNumber(value);
        break;
    case kXLow:
        xLow = PLXMLLeadingNumber(value);
        break;
    case kXType:
        xType = static_cast<std::uint16_t>(PLXMLValues::SpectrumXType.CodeOf(value));
        break;
    case kYType:
        yType = static_cast<std::uint16_t>(PLXMLValues::SpectrumYType.CodeOf(value));
        break;
    case kClass:
        spectrumClass = static_cast<std::uint16_t>(PLXMLValues::SpectrumClass.CodeOf(value));
        break;
    case kXAxisLabel:
        xAxisLabel = PLXString(ConvertFromUTF8(value));
        break;
    case kYAxisLabel:
        yAxisLabel = PLXString(ConvertFromUTF8(value));
        break;
    case kYLow:
        yLow = PLXMLLeadingNumber(value);
        break;
    case kYScale:
        yScale = PLXMLLeadingNumber(value);
        break;
    default:
        PLXGraphicObject::XMLReadAttribute(attribTag, value);
        break;
    }
    pending_.clear();
}

void PLXSpectrum::XMLCharacterData(std::string_view text) {
    // Everything before the last blank is complete; what follows it may continue in the next piece. The
    // pending text starts at a blank (or holds none), so the last blank is in the new piece when there is
    // one at all past the start: only the new piece is searched, which keeps long content linear.
    const std::size_t start = pending_.size();
    pending_.append(text);
    const std::size_t inPiece = text.rfind(' ');
    if (inPiece == std::string_view::npos) return;
    const std::size_t blank = start + inPiece;
    if (blank == 0) return;
    const std::string complete = pending_.substr(0, blank);
    pending_.erase(0, blank);
    ParsePoints(complete);
}

void PLXSpectrum::ParsePoints(std::string_view text) {
    const std::size_t first = dataPoints.size();
    for (double v : plxattr::ParseNumberList(text))
        dataPoints.push_back(v);
    for (std::size_t i = first; i < dataPoints.size(); ++i) {
        if (yScale != 0 && yScale != 1) dataPoints[i] *= yScale;
        if (yLow != 0) dataPoints[i] += yLow;
    }
}
