[General]
Version=Boomforge v1.0
Comment=Tambourine: ring-modulated jingles, high bands
Tuning=0.00
Stretch=100.0
Filter=1
HighPass=1
FilterEnv=0,35 442000,35 442000,0 
[Tone]
On=0
Level=128
F1=200
F2=120
Droop=0
Phase=0
Envelope=0,100 3500,20 8750,0 
[Noise]
On=0
Level=128
Slope=0
Envelope=0,100 1000,10 3000,0 
[Overtones]
On=1
Level=70
F1=4700
Wave1=4
Track1=0
F2=6300
Wave2=4
Track2=0
Filter=0
Method=2
Param=100
Envelope1=0,100 300,40 600,100 1500,35 8000,12 16000,0 
Envelope2=0,100 16000,100 16500,0 
[NoiseBand]
On=1
Level=100
F=7000
dF=55
Envelope=0,100 300,40 600,100 1500,35 8000,12 16000,0 
[NoiseBand2]
On=1
Level=90
F=10500
dF=45
Envelope=0,100 300,40 600,100 1500,35 8000,12 14000,0 
[Distortion]
On=0
Clipping=0
Bits=0
Rate=0
