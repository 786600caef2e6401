# Expected listings of the employee reports, worked out from the layouts' positions and the
# font files' own metrics (font_metrics.py), independently of the program:
#   python3 employee_reports.py ../listings
import sys
sys.path.insert(0, __import__('os').path.dirname(__file__))
from font_metrics import width, height
import struct
def f32(x): return struct.unpack('f', struct.pack('f', x))[0]

class Page:
    def __init__(self):
        self.out = []; self.size = 9.75; self.bold = False; self.ul = False; self.last = None
    def H(self, n=1): return f32(n * height(self.size, self.bold))
    def font(self):
        f = (self.size, self.bold, self.ul)
        if f != self.last:
            s = 'font Arial %g' % self.size + (' bold' if self.bold else '') + (' underline' if self.ul else '')
            self.out.append(s); self.last = f
    def W(self, t): return width(t, self.size, self.bold)
    def text(self, x, y, t):
        if t == '': return
        self.font(); self.out.append('text %.3f %.3f "%s"' % (x + 0.0, y, t.replace('"', '\\"')))
    def textR(self, x, y, t):
        x = f32(x)  # the report's positions are single precision
        w = self.W(t)
        if t.endswith(')') and t.startswith('(') and t[1:-1].replace(',', '').isdigit(): w -= self.W(')')
        self.text(x - w, y, t)
    def textC(self, x, y, t): self.text(f32(x) - self.W(t) / 2, y, t)
    def line(self, x1, y1, x2, y2): self.out.append('line %.3f %.3f %.3f %.3f w3' % (x1, y1, x2, y2))
    def underline(self, x, y, sample):
        ly = y + self.H(); self.line(x - self.W(sample), ly, x, ly)
    def dbl(self, x, y, sample): self.underline(x, y, sample); self.underline(x, y + 0.03, sample)
    def inputline(self, w):
        n = 1
        while self.W('_' * n) < w: n += 1
        return '_' * n
    def listing(self): return '\n'.join(self.out) + '\n'

FOOT = 'Printed on 15-Mar-99 at 14:07'

def detail(d):
    p = Page(); p.out.append('paper 1 1'); p.size = 12
    L, R = 0.7, 7.8
    y = 0.5; p.line(L, y, R, y)
    y = f32(y + p.H(0.5))
    p.text(L, y, 'Federal Automobile Taxable Benefit Calculation' if d['fed'] else 'Provincial Automobile Taxable Benefit Calculation')
    p.textR(R, y, 'Taxation Year ' + d['year'])
    y = f32(y + p.H(1.5)); p.line(L, y, R, y)
    y = f32(y + p.H(2)); p.text(L, y, 'Employer:'); p.text(1.7, y, d['name1'])
    if d['name2'].strip(): y = f32(y + p.H()); p.text(1.7, y, d['name2'])
    for a, b, c, e in [('Employee:', d['name'], 'File No.:', d['file']), ('Vehicle: ', d['desc'], 'Province:', d['prov']),
                       ('Ser. no.: ', d['serial'], 'Department:', d['dept'])]:
        y = f32(y + p.H()); p.text(L, y, a); p.text(1.7, y, b); p.text(5.2, y, c); p.text(6.2, y, e)
    y = f32(y + p.H(1.5)); p.line(L, y, R, y)
    for label, value, suffix in d['block']:
        y = f32(y + p.H()); p.text(L, y, label); p.textR(5.6, y, value)
        if suffix: p.text(5.8, y, suffix)
    y = f32(y + p.H(1.5)); p.line(L, y, R, y)
    B, C, D, E, F, G, H, I = 1.5, 2.81, 3.38, 4.13, 5.6, 6.3, 7.0, 7.7
    opt = d['optional']
    y = f32(y + p.H(1.5)); p.bold = True
    if opt:
        p.textR(G, y, 'Regular'); p.textR(I, y, 'Optional'); y = f32(y + p.H())
        p.textR(G, y, 'Calculation'); p.textR(I, y, 'Calculation'); y = f32(y + p.H())
    p.ul = True; y = f32(y + p.H()); p.text(L, y, 'Standby Charge'); y = f32(y + p.H(2)); p.bold = False; p.ul = False
    if d['rate'] == 'fraction':
        p.ul = True; p.textR(B, y - p.H(0.5), '2'); p.ul = False; p.textR(B, y + p.H(0.5), '3')
    else:
        p.textR(B, y, d['rate'])
    p.text(1.58, y, 'x'); p.textR(C, y, d['base'])
    if d['months'] is not None: p.text(2.89, y, 'x'); p.textR(D, y, d['months'])
    if d['redn']:
        num, div = d['redn']
        p.text(3.46, y, 'x'); p.textR(E, y - p.H(0.5), num)
        ry = y + p.H(0.5); p.line(E - p.W(div), ry, E, ry); p.textR(E, ry, div)
    p.text(4.21, y, '='); p.textR(F, y, d['sbc'])
    y = f32(y + p.H(2.5)); p.text(B, y, 'Less: Amount reimbursed by employee:'); p.textR(F, y, d['sbcReimb']); p.underline(F, y, '9,999')
    y = f32(y + p.H(1.5)); p.textR(G, y, d['sbcNet'])
    if opt: p.textR(I, y, d['sbcNet'])
    y = f32(y + p.H()); p.bold = True; p.ul = True; p.text(L, y, 'Operating Costs'); y = f32(y + p.H(2)); p.bold = False; p.ul = False
    if d['zero']:
        y = f32(y + p.H()); p.text(B, y, 'Note: Employee reimbursements exceed operating costs ')
        y = f32(y + p.H()); p.text(B, y, 'attributable to personal kilometres driven')
    else:
        p.textR(B, y, d['pkm']); p.text(1.58, y, 'x'); p.textR(C, y, d['kmRate']); p.text(2.89, y, '=')
        p.textR(F, y, d['opKm'])
        if opt: p.textR(H, y, d['opCost'])
        y = f32(y + p.H(2)); p.text(B, y, 'Less: amount reimbursed by employee:'); p.textR(F, y, d['opReimb']); p.underline(F, y, '9,999')
        if opt: p.textR(H, y, d['opReimb']); p.underline(H, y, '9,999')
        y = f32(y + p.H()); p.textR(G, y, d['opKmNet']); p.underline(G, y, '9,999')
        if opt: p.textR(I, y, d['opNet']); p.underline(I, y, '9,999')
    y = f32(y + p.H(2)); p.text(B, y, 'TOTAL FEDERAL TAXABLE BENEFITS' if d['fed'] else 'TOTAL PROVINCIAL TAXABLE BENEFITS')
    p.textR(G, y, d['tbRegular']); p.dbl(G, y, d['tbRegular'])
    if opt: p.textR(I, y, d['tb']); p.dbl(I, y, d['tb'])
    p.text(L, 10, FOOT); p.textR(R, 10, 'Veltrix')
    p.out.append('newpage')
    return p.listing()

def election(fed, year, name1, name2, name):
    p = Page(); p.out.append('paper 1 1'); p.size = 12
    y = 0.5; p.line(0.7, y, 7.8, y)
    y = f32(y + p.H(0.5)); p.bold = True
    p.textC(4.25, y, 'Federal Automobile Taxable Benefit' if fed else 'Quebec Automobile Taxable Benefit')
    y = f32(y + p.H()); p.textC(4.25, y, 'Request to Use Optional Calculation'); p.bold = False
    y = f32(y + p.H()); p.textC(4.25, y, 'Taxation Year ' + year)
    y = f32(y + p.H(1.5)); p.line(0.7, y, 7.8, y)
    y = f32(y + p.H(5)); p.text(0.9, y, 'Employer:  '); p.text(1.9, y, name1)
    y = f32(y + p.H()); p.text(1.9, y, name2)
    y = f32(y + p.H(10)); p.text(1.9, y, 'I hereby elect to have my automobile benefit calculated pursuant')
    y = f32(y + p.H()); p.text(1.9, y, 'to Section 6(1)(k) of the Canadian Income Tax Act.' if fed else 'to Section 41.1 of the Quebec Taxation Act.')
    y = f32(y + p.H(10)); p.text(4.2, y, p.inputline(3))
    y = f32(y + p.H(1.5)); p.text(4.2, y, name)
    y = f32(y + p.H(5)); p.text(4.2, y, p.inputline(1.5))
    y = f32(y + p.H(1.5)); p.text(4.2, y, 'Date')
    p.size = 10; p.textR(7.8, 10, 'Veltrix'); p.out.append('newpage')
    return p.listing()

def deform(d):
    blank = d['blank']
    p = Page(); p.out.append('paper 1 1'); p.size = 12
    A, B, C, D, E = 0.8, 1.7, 4.4, 5.1, 6.1
    y = 0.5; p.line(0.7, y, 7.8, y)
    y = f32(y + p.H(0.5)); p.bold = True; p.textC(4.25, y, 'Automobile Taxable Benefit Input Form'); p.bold = False
    y = f32(y + p.H()); p.textC(4.25, y, 'Taxation Year ' + d['year'])
    y = f32(y + p.H(1.5)); p.line(0.7, y, 7.8, y)
    def v(x, y, val, w):
        p.text(x, y, p.inputline(w) if blank or not val.strip() else val)
    y = f32(y + p.H(1.5)); p.text(A, y, 'Employer:'); p.text(B, y, p.inputline(3) if blank else d['name1'])
    p.text(D, y, 'File No.:'); v(E, y, d['file'], 1.5)
    y = f32(y + p.H()); p.text(B, y, p.inputline(3) if blank else d['name2']); p.text(D, y, 'Province:'); v(E, y, d['prov'], 1)
    y = f32(y + p.H()); p.text(A, y, 'Employee:'); v(B, y, d['name'], 3); p.text(D, y, 'Department:'); v(E, y, d['dept'], 1)
    y = f32(y + p.H(2)); p.line(0.7, y, 7.8, y)
    y = f32(y + p.H()); p.ul = True; p.text(A, y, 'Vehicle Information'); p.ul = False
    y = f32(y + p.H(2)); p.text(B, y, 'Description: '); v(C, y, d['desc'], 3)
    y = f32(y + p.H()); p.text(B, y, 'Serial no.: '); v(C, y, d['serial'], 2)
    adv = 2
    for blankLabel, label, amount in [('Cost', d['costLabel'], d['cost']), ('GST/HST', d['gstLabel'], d['gst']), ('PST', d['pstLabel'], d['pst'])]:
        y = f32(y + p.H(adv)); adv = 1
        p.text(B, y, blankLabel if blank else label)
        p.text(C, y, p.inputline(1) if blank or amount == '0' else amount)
        if not blank and d['suffix']: p.text(f32(C + 1.15), y, d['suffix'])
    y = f32(y + p.H(2)); p.ul = True; p.text(A, y, 'Usage Information'); p.ul = False
    y = f32(y + p.H(2)); p.text(B, y, 'Date vehicle made available'); p.text(C, y, p.inputline(1) if blank or not d['available'] else d['available'])
    y = f32(y + p.H()); p.text(B, y, 'Date vehicle returned'); p.text(C, y, p.inputline(1) if blank or not d['returned'] else d['returned'])
    y = f32(y + p.H()); p.text(B, y, 'Days available, if not entire period'); p.text(C, y, p.inputline(1))
    y = f32(y + p.H(2)); p.text(B, y, 'Total kilometres driven'); p.text(C, y, p.inputline(1))
    y = f32(y + p.H()); p.text(B, y, 'Personal kilometres driven'); p.text(C, y, p.inputline(1))
    y = f32(y + p.H(2)); p.ul = True; p.text(A, y, 'Reimbursements'); p.ul = False
    y = f32(y + p.H(2)); p.text(B, y, 'Re. standby charge'); p.text(C, y, p.inputline(1))
    y = f32(y + p.H()); p.text(B, y, 'Re. operating costs'); p.text(C, y, p.inputline(1))
    y = f32(y + p.H()); p.text(1.58, y, '*'); p.text(B, y, 'Actual operating costs'); p.text(C, y, p.inputline(1))
    y = f32(y + p.H()); p.size = 8; p.text(B, y, '(including GST/HST and PST)')
    y = f32(y + p.H(2)); p.text(A, y, '*'); p.text(1.0, y, 'Only applicable where employee made reimbursements with respect to personal use of the vehicle')
    y = f32(y + p.H(2)); p.line(0.7, y, 7.8, y)
    p.size = 10; p.textR(7.8, 10, 'Veltrix'); p.out.append('newpage')
    return p.listing()

OUT = sys.argv[1]
def write(name, text): open(OUT + '/' + name + '.txt', 'w').write(text)

# Owned car, 30,000 + 2,100 + 2,400, all of 1999, 5,000 personal of 20,000 km: 2% x 34,500 x 12
# = 8,280 less 1,000; 5,000 x 0.14 = 700 less 200.
write('detail_owned_single_column', detail(dict(
    fed=True, year='1999', name1='Northern Dairy Ltd.', name2='Fleet Division', name='Adams, Jane', file='A-100',
    desc='1999 Ford Taurus', prov='ON', serial='1FAFP5324XA123456', dept='SALES',
    block=[('Acquisition cost', '30,000', ''), ('GST/HST on acquisition', '2,100', ''), ('PST on acquisition', '2,400', ''),
           ('Number of days vehicle available', '365', None), ('Number of months vehicle available', '12.00', None),
           ('Total kilometres driven', '20,000', None), ('Personal kilometres driven', '5,000', None),
           ('Employee reimbursements re. standby charge', '1,000', None),
           ('Employee reimbursements re. operating costs', '200', None), ('Actual operating costs', '3,000', None)],
    optional=False, rate='2%', base='34,500', months='12', redn=None, sbc='8,280', sbcReimb='(1,000)', sbcNet='7,280',
    zero=False, pkm='5,000', kmRate='0.14', opKm='700', opReimb='(200)', opKmNet='500', tbRegular='7,780')))

# Monthly lease 260 + 18 + 22 all of 2000, 6,000 personal of 60,000 km (90% business, 500 a
# month): 2/3 x 300 x 12 x 6,000/12,000 = 1,200 less 100; 6,000 x 0.15 = 900 against the half
# standby charge 600, each less 50.
write('detail_lease_reduction_optional_quebec', detail(dict(
    fed=False, year='2000', name1='Northern Dairy Ltd.', name2='Fleet Division', name='Gagnon, Marie', file='G-300',
    desc='Leased van', prov='QC', serial='', dept='PROD',
    block=[('Lease cost', '260', '/ Month'), ('GST/HST on lease', '18', '/ Month'), ('PST on lease', '22', '/ Month'),
           ('Number of days vehicle available', '366', None), ('Number of months vehicle available', '12.00', None),
           ('Total kilometres driven', '60,000', None), ('Personal kilometres driven', '6,000', None),
           ('Employee reimbursements re. standby charge', '100', None),
           ('Employee reimbursements re. operating costs', '50', None), ('Actual operating costs', '3,000', None)],
    optional=True, rate='fraction', base='300', months='12', redn=('6,000', '12,000'), sbc='1,200', sbcReimb='(100)',
    sbcNet='1,100', zero=False, pkm='6,000', kmRate='0.15', opKm='900', opCost='600', opReimb='(50)', opKmNet='850',
    opNet='550', tbRegular='1,950', tb='1,650')))

# A salesperson's lease for the period: 1.5% of the company's average cost 25,000, no months
# factor; repayments of 1,000 cover the personal share (5,000/20,000 x 4,000) of the costs.
write('detail_period_lease_salesperson_note', detail(dict(
    fed=True, year='1999', name1='Northern Dairy Ltd.', name2='  ', name='Roy, Paul', file='R-500',
    desc='Demonstrator', prov='ON', serial='', dept='',
    block=[('Lease cost', '25,000', '/ Period'), ('GST/HST on lease', '483', '/ Period'), ('PST on lease', '552', '/ Period'),
           ('Number of days vehicle available', '365', None), ('Number of months vehicle available', '12.00', None),
           ('Total kilometres driven', '20,000', None), ('Personal kilometres driven', '5,000', None),
           ('Employee reimbursements re. standby charge', '0', None),
           ('Employee reimbursements re. operating costs', '1,000', None), ('Actual operating costs', '4,000', None)],
    optional=False, rate='1.5%', base='25,000', months=None, redn=None, sbc='375', sbcReimb='0', sbcNet='375',
    zero=True, tbRegular='375')))

write('election_federal', election(True, '1999', 'Northern Dairy Ltd.', 'Fleet Division', 'Gagnon, Marie'))
write('election_quebec_no_second_name', election(False, '2000', 'Northern Dairy Ltd.', '', 'Gagnon, Marie'))

# An owned car available 5 March to 30 November 1999, no GST entered.
write('de_form_filled', deform(dict(
    blank=False, year='1999', name1='Northern Dairy Ltd.', name2='Fleet Division', file='A-100', prov='ON',
    name='Adams, Jane', dept='SALES', desc='1999 Ford Taurus', serial='1FAFP5324XA123456',
    costLabel='Acquisition cost', gstLabel='GST/HST on acquisition', pstLabel='PST on acquisition',
    cost='30,000', gst='0', pst='2,400', suffix='', available='05-Mar-99', returned='30-Nov-99')))
write('de_form_blank', deform(dict(
    blank=True, year='2000', name1='', name2='', file='', prov='', name='', dept='', desc='', serial='',
    costLabel='', gstLabel='', pstLabel='', cost='', gst='', pst='', suffix='', available='', returned='')))
