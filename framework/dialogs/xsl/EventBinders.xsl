<?xml version="1.0" encoding="UTF-8"?>
<!-- The event binders of a dialog definition: one `item::event` handler per
     "Event" of an "ActiveX" element below "Form". Other text below the form
     produces nothing. -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/">
    <xsl:apply-templates select="dialog/Form"/>
  </xsl:template>
  <xsl:template match="text()"/>
  <xsl:template match="ActiveX">
    <xsl:for-each select="Event">
      <xsl:variable name="params">
        <xsl:for-each select="Param">
          <xsl:if test="position() &gt; 1"><xsl:text>,</xsl:text></xsl:if>
          <xsl:value-of select="@Name"/>
        </xsl:for-each>
      </xsl:variable>
      <xsl:text>function </xsl:text><xsl:value-of select="../@Name"/>
      <xsl:text>_ayca2ttsie0nvkeo0vxlha6doilmdierr::</xsl:text><xsl:value-of select="@Name"/>
      <xsl:text>(</xsl:text><xsl:value-of select="$params"/><xsl:text>)&#10;{&#10;&#9;return </xsl:text>
      <xsl:value-of select="@function"/><xsl:text>(</xsl:text><xsl:value-of select="$params"/>
      <xsl:text>);&#10;}&#10;</xsl:text>
    </xsl:for-each>
    <xsl:apply-templates select="*[not(self::Event)]"/>
  </xsl:template>
</xsl:stylesheet>
