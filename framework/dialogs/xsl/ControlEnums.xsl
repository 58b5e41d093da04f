<?xml version="1.0" encoding="UTF-8"?>
<!-- The script enumerations of one control descriptor: a global object per "enum". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:output method="text" encoding="UTF-8"/>
  <xsl:template match="/">
    <xsl:apply-templates select="control/enum"/>
  </xsl:template>
  <xsl:template match="enum">
    <xsl:text>function Enum</xsl:text><xsl:value-of select="@name"/><xsl:text>()&#10;{&#10;}&#10;</xsl:text>
    <xsl:for-each select="enumerator">
      <xsl:text>&#9;Enum</xsl:text><xsl:value-of select="../@name"/><xsl:text>.prototype.</xsl:text>
      <xsl:value-of select="@name"/><xsl:text>=</xsl:text>
      <xsl:choose>
        <xsl:when test="../@type = 'String'">
          <xsl:text>"</xsl:text><xsl:value-of select="@value"/><xsl:text>"</xsl:text>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="@value"/></xsl:otherwise>
      </xsl:choose>
      <xsl:text>;&#10;</xsl:text>
    </xsl:for-each>
    <xsl:text>var </xsl:text><xsl:value-of select="@name"/><xsl:text>=new Enum</xsl:text>
    <xsl:value-of select="@name"/><xsl:text>();&#10;&#10;</xsl:text>
  </xsl:template>
</xsl:stylesheet>
